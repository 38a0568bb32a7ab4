procedure Add(var s: String); begin s := s + '!'; end;
procedure Twice(var s: String); begin Add(s); Add(s); end;
function F: String; var t: String; begin t := 'hi'; Twice(t); Result := t; end;