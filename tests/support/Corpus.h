#pragma once
#include <string>

namespace tess_test {

// The folder of real input files that nobody here wrote (TESS_CORPUS_DIR overrides it).
std::string CorpusDir();
// CorpusDir() + "/" + name; the test is skipped by the caller's check when it is missing.
std::string CorpusFile(const std::string& name);

}  // namespace tess_test
