type T = array[0..1] of Integer; procedure Change(x: T); begin x[0] := 9; end;
function F: Integer; var a: T; begin a[0] := 1; Change(a); Result := a[0]; end;