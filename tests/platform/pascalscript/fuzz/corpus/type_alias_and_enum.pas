type TCount = Integer; TColour = (Red, Green, Blue);
function F: Integer; var c: TCount; k: TColour; begin k := Blue; c := Ord(k) + Ord(Green); Result := c; end;