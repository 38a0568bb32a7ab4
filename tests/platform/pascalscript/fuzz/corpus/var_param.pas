procedure Bump(var x: Integer; by: Integer); begin x := x + by; end;
function F: Integer; var a: Integer; begin a := 1; Bump(a, 5); Bump(a, 1); Result := a; end;