-- A small dictionary with the tables the program reads, for tests that run
-- before (or without) the generated lexicon.db.
CREATE TABLE words(id INTEGER PRIMARY KEY, lemma TEXT COLLATE NOCASE, phonetic TEXT, derivations TEXT, freq INTEGER);
CREATE INDEX words_lemma ON words(lemma);
CREATE TABLE senses(id INTEGER PRIMARY KEY, word_id INTEGER, pos TEXT, definition TEXT, example TEXT,
                    synonyms TEXT, antonyms TEXT, rank INTEGER);
CREATE TABLE forms(inflected TEXT, lemma TEXT);
CREATE INDEX forms_inflected ON forms(inflected);
INSERT INTO words VALUES (1, 'run', 'ɹʌn', '[]', 1000000), (2, 'bank', 'bæŋk', '[]', 500000),
                         (3, 'sprint', 'spɹɪnt', '[]', 20000);
INSERT INTO senses VALUES
  (1, 1, 'verb', 'move fast by using one''s feet', 'Don''t run in the hall', '["sprint","dash"]', '["walk"]', 1),
  (2, 1, 'noun', 'a score in baseball', NULL, '["tally"]', '[]', 2),
  (3, 2, 'noun', 'sloping land beside a body of water', 'they pulled the canoe up on the bank', '["riverbank"]', '[]', 1),
  (4, 2, 'noun', 'a financial institution', 'he cashed a check at the bank', '["depository"]', '[]', 2),
  (5, 3, 'verb', 'run very fast', NULL, '["dash"]', '[]', 1);
INSERT INTO forms VALUES ('running', 'run'), ('ran', 'run'), ('banks', 'bank');
