#pragma once

#include <string>

#include "core/result.h"
#include "lexicon_builder/lexicon.h"

namespace vorlane::lexicon {

// The schema and the indexes the look-up's statements use. lemma and
// inflected compare without case, like the look-up does.
extern const char* const kTables;
extern const char* const kIndexes;

// Writes the rows into a new database at path (an existing file is replaced).
// Same rows give the same bytes: fixed page size, fixed insertion order, no
// timestamps, and a VACUUM at the end.
Status write_lexicon_db(const Lexicon& lexicon, const std::string& path);

}  // namespace vorlane::lexicon
