type TNums = array of Integer;
function Sum(const a: TNums): Integer; var i: Integer; begin for i := 0 to High(a) do Result := Result + a[i]; end;
function F: Integer; var n: TNums; begin SetLength(n, 3); n[0] := 1; n[1] := 2; n[2] := 4; Result := Sum(n); end;