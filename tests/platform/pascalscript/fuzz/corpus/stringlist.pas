function F: String; var L: TStringList; i: Integer;
begin L := TStringList.Create; L.Sorted := True; L.CommaText := 'b,"a c",d'; L.Add('x=1'); L.Values['y'] := '2';
for i := 0 to L.Count - 1 do Result := Result + L[i] + L.Names[i]; L.Delete(0); L.Text := Result; Result := L.Text + IntToStr(L.IndexOf('d')); L.Free; end;
