function Fact(n: Integer): Integer; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1); end;
function F: Integer; begin Result := Fact(10); end;