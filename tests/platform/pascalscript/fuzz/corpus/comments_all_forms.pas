{ brace comment }
(* paren
 comment *)
// line comment
function F: Integer; { x } begin (* y *) Result := 1; // z
end;