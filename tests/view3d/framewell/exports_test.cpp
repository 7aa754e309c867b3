// The shared libraries of the 3D view export their process-wide classes and nothing else of ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

// The defined dynamic symbols of a library, demangled.
std::vector<std::string> exportedSymbols(const std::string& library) {
  std::vector<std::string> symbols;
  // The -D switch reads the dynamic symbol table, --defined-only drops imports, and -C demangles,
  // so callers compare against plain C++ names. The quotes keep a path with spaces in one piece
  // for the shell.
  const std::string command = "nm -DC --defined-only '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  // A failed start gives an empty list, just as an nm that prints nothing does. Callers must
  // assert that the list is not empty, or the stray check would pass with nothing to look at.
  if (pipe == nullptr) return symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // "<address> <type> <name>"
    const std::size_t name = text.find(' ', text.find(' ') + 1);
    // Only the second space cuts, because a demangled name can hold spaces itself: "0000 V vtable
    // for X" gives "vtable for X". Lines with fewer than two spaces are skipped.
    if (name != std::string::npos) symbols.push_back(text.substr(name + 1));
  }
  pclose(pipe);
  return symbols;
}

// Symbols of our namespaces that do not belong to one of the given classes.
std::vector<std::string> strayOwnSymbols(const std::vector<std::string>& symbols,
                                         const std::vector<std::string>& classes) {
  static const std::regex ours(
      "\\b(Framewell|Faultbook|Commora|ViewraState|Taskora|BVHFileUtils|FiguraCommonDef|"
      "Stageplay|Viewra|Figura|Animora|Readora)::");
  static const std::regex prefix("^(vtable for |typeinfo for |typeinfo name for )");
  std::vector<std::string> stray;
  for (const std::string& symbol : symbols) {
    const std::string name = std::regex_replace(symbol, prefix, "");
    bool ofAClass = false;
    for (const std::string& owner : classes) {
      // The "::" keeps a longer name from passing as a member: "Framewell::SceneCfgShareX" does
      // not belong to "Framewell::SceneCfgShare".
      if (name == owner || name.rfind(owner + "::", 0) == 0) ofAClass = true;
    }
    // The search runs over the whole name, so a foreign template with one of our types among its
    // arguments counts as stray too. The unstripped symbol is kept for the failure message.
    if (!ofAClass && std::regex_search(name, ours)) stray.push_back(symbol);
  }
  return stray;
}

// Matches the whole demangled text, so a function must be asked for with its parameter list.
bool exports(const std::vector<std::string>& symbols, const std::string& wanted) {
  for (const std::string& symbol : symbols) {
    if (symbol == wanted) return true;
  }
  return false;
}

TEST(Exports, FramewellExportsItsTwoClassesOnly) {
  const std::vector<std::string> symbols = exportedSymbols(TK_FRAMEWELL_LIBRARY);
  ASSERT_FALSE(symbols.empty()) << "nm could not read " << TK_FRAMEWELL_LIBRARY;
  EXPECT_TRUE(exports(symbols, "Framewell::ActorFrameManager::Ins()"));
  EXPECT_TRUE(exports(symbols, "vtable for Framewell::ActorFrameManager"));
  EXPECT_TRUE(exports(symbols, "Framewell::SceneCfgShare::instance()"));
  EXPECT_TRUE(exports(symbols, "vtable for Framewell::SceneCfgShare"));
  // Comparing with an empty vector, not just testing for emptiness, makes a failure print the
  // stray symbols.
  EXPECT_EQ(strayOwnSymbols(symbols, {"Framewell::ActorFrameManager", "Framewell::SceneCfgShare"}),
            std::vector<std::string>());
}

TEST(Exports, FaultbookExportsItsClassOnly) {
  const std::vector<std::string> symbols = exportedSymbols(TK_FAULTBOOK_LIBRARY);
  ASSERT_FALSE(symbols.empty()) << "nm could not read " << TK_FAULTBOOK_LIBRARY;
  EXPECT_TRUE(exports(symbols, "Faultbook::StageplayCommonErrorMsg::instance()"));
  EXPECT_TRUE(exports(symbols, "vtable for Faultbook::StageplayCommonErrorMsg"));
  EXPECT_EQ(strayOwnSymbols(symbols, {"Faultbook::StageplayCommonErrorMsg"}),
            std::vector<std::string>());
}

}  // namespace
