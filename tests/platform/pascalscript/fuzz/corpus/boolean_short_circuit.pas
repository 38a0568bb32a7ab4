var Calls: Integer; function Hit: Boolean; begin Calls := Calls + 1; Result := True; end;
function F: Integer; begin if False and Hit then ; if True or Hit then ; Result := Calls; end;