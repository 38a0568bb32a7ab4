procedure Split(const s: String; out a, b: String); begin a := Copy(s, 1, 1); b := Copy(s, 2, 99); end;
function F: String; var x, y: String; begin Split('abc', x, y); Result := y + x; end;