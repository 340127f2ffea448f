/*
 * Builds corpus paths, reading the environment afresh on each call; an empty TESS_CORPUS_DIR
 * counts as unset.
 */
#include "tests/support/Corpus.h"

#include <cstdlib>

namespace tess_test {

std::string CorpusDir() {
    const char* dir = std::getenv("TESS_CORPUS_DIR");
    return dir && *dir ? dir : "../shared/corpus";
}

std::string CorpusFile(const std::string& name) { return CorpusDir() + "/" + name; }

}  // namespace tess_test
