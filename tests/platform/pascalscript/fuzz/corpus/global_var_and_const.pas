const Base = 10; Twice = Base * 2; var G: Integer; Name: String = 'x';
procedure SetIt; begin G := Twice + 1; end;
function F: String; begin SetIt; Result := Name + IntToStr(G); end;