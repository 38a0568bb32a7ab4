procedure Bump(x: Integer); begin x := x + 1; end;
function F: Integer; var a: Integer; begin a := 1; Bump(a); Result := a; end;