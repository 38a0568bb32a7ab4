var Log: String; procedure G; begin try raise Exception.Create('x'); finally Log := Log + 'f'; end; end;
function F: String; begin try G; except Log := Log + 'e'; end; Result := Log; end;