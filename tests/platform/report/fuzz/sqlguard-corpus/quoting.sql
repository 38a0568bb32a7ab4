SELECT 'it''s' AS A, E'a\'b' AS B, $$c;d$$ AS C, $q$e'f$q$ AS D, "Odd ""Name""" FROM INQ -- note
/* block */