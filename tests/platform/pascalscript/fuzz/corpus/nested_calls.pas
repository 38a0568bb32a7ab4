function Sq(x: Integer): Integer; begin Result := x * x; end;
function F: Integer; begin Result := Sq(Sq(2) + Sq(1)) + Length(IntToStr(Sq(100))); end;