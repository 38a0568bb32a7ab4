var Log: String; procedure G; begin try Log := Log + 'a'; Exit; finally Log := Log + 'f'; end; end;
function F: String; begin G; Result := Log; end;