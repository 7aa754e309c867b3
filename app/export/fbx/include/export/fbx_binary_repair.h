// Binary FBX files (version 7.5) as this program's readers expect them: every node record's nested
// list, an empty one included, ended by a null record, and every end offset pointing past its
// record. The scene writer we use leaves out some of those null records; repairFbxBinary writes
// them in and rewrites the offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fbxbinary {

// One node record as read from a file: its name, its property bytes as stored, its nested records
// (without the null record).
struct Node {
  std::string name;
  std::uint64_t propertyCount = 0;
  std::string properties;
  std::vector<Node> children;
  bool nullEnded = false;  // the nested list ended in a null record in the file
};

struct Document {
  std::uint32_t version = 0;
  std::string header;  // the 27 bytes before the first record
  std::vector<Node> nodes;
  std::string footer;  // everything after the top level's null record
};

// Reads the node structure; false with a reason in error for a file that is not a binary FBX of
// version 7.5 or later, or whose offsets do not add up.
bool readFbxBinary(const std::string& bytes, Document& document, std::string& error);
// The document's bytes with every nested list ended by a null record.
std::string writeFbxBinary(const Document& document);
// Both in one: the file at path rewritten in place. False with a reason in error when it cannot
// be read, parsed or written.
bool repairFbxBinary(const std::string& path, std::string& error);

}  // namespace fbxbinary
