/*
 * Parses a binary FBX file into a tree of nodes and writes the tree back with a null record after
 * every nested list. readList and writeList recurse in step with the nesting. End offsets are
 * absolute file positions, so each null record put in shifts all that follow; the writer therefore
 * computes every offset afresh and takes none from the file. Property bytes, header and footer
 * pass through unchanged.
 */
#include "export/fbx_binary_repair.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstring>

namespace fbxbinary {

namespace {

constexpr std::size_t kHeaderSize = 27;
constexpr char kMagic[] = "Kaydara FBX Binary  ";
// At version 7500 and later the three counts are 64-bit: end offset, property count, property
// bytes, then the name's length byte.
constexpr std::size_t kRecordHead = 8 * 3 + 1;
constexpr std::size_t kNullRecord = kRecordHead;

// Least significant byte first: 2C 01 followed by six zeros reads as 300. The caller makes sure
// that eight bytes remain at that position.
std::uint64_t readU64(const std::string& bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

void putU64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
}

bool isNullRecord(const std::string& bytes, std::size_t at) {
  for (std::size_t i = 0; i < kNullRecord; ++i) {
    if (bytes[at + i] != 0) return false;
  }
  return true;
}

// The records from at up to end (exclusive); a null record ends the list early. at is left past
// what was read.
bool readList(const std::string& bytes, std::size_t& at, std::size_t end, std::vector<Node>& nodes,
              bool& nullEnded, std::string& error, int depth) {
  nullEnded = false;
  // Each nesting level is one recursive call, so this bounds the stack a malformed file can use.
  // The top level counts as 0.
  if (depth > 64) {
    error = "the nodes nest too deep";
    return false;
  }
  // Reaching end without a null record is also a success, with nullEnded left false; the caller
  // decides whether that is acceptable.
  while (at < end) {
    if (end - at < kRecordHead) {
      error = "a record is cut short at byte " + std::to_string(at);
      return false;
    }
    if (isNullRecord(bytes, at)) {
      at += kNullRecord;
      nullEnded = true;
      return true;
    }
    const std::uint64_t endOffset = readU64(bytes, at);
    const std::uint64_t propertyCount = readU64(bytes, at + 8);
    const std::uint64_t propertyBytes = readU64(bytes, at + 16);
    const std::size_t nameLength = static_cast<unsigned char>(bytes[at + 24]);
    const std::size_t propertiesAt = at + kRecordHead + nameLength;
    // The order matters: endOffset is known to be at least propertiesAt before the subtraction,
    // which would otherwise wrap, and subtracting avoids a sum that a huge propertyBytes could
    // overflow. A record at 27 with a 4-byte name has its properties at 56; with end offset 100
    // they may take up to 44 bytes.
    if (endOffset > end || endOffset <= at || propertiesAt > endOffset ||
        propertyBytes > endOffset - propertiesAt) {
      error = "a record's offsets are out of range at byte " + std::to_string(at);
      return false;
    }
    Node node;
    node.name = bytes.substr(at + kRecordHead, nameLength);
    node.propertyCount = propertyCount;
    node.properties = bytes.substr(propertiesAt, static_cast<std::size_t>(propertyBytes));
    std::size_t inner = propertiesAt + static_cast<std::size_t>(propertyBytes);
    const auto nodeEnd = static_cast<std::size_t>(endOffset);
    // The parent's end bounds the nested list, so no child can reach past it. For a node with
    // nothing after its properties, inner already equals nodeEnd and the list comes back empty.
    if (!readList(bytes, inner, nodeEnd, node.children, node.nullEnded, error, depth + 1)) {
      return false;
    }
    if (inner != nodeEnd) {
      error = "bytes after the null record of " + node.name;
      return false;
    }
    nodes.push_back(std::move(node));
    at = nodeEnd;
  }
  return true;
}

// out must already hold the file from its first byte, because its size is used as the absolute
// offset. A childless node starting at 27 with a 4-byte name and 10 property bytes ends at 27 + 25
// + 4 + 10 + 25 = 91.
void writeList(const std::vector<Node>& nodes, std::string& out) {
  for (const Node& node : nodes) {
    const std::size_t start = out.size();
    putU64(out, 0);  // the end offset, filled in below
    putU64(out, node.propertyCount);
    putU64(out, node.properties.size());
    out.push_back(static_cast<char>(node.name.size()));
    out += node.name;
    out += node.properties;
    writeList(node.children, out);
    // Added whatever nullEnded says; the reader keeps null records out of children, so none is
    // doubled.
    out.append(kNullRecord, '\0');
    const std::uint64_t end = out.size();
    for (int i = 0; i < 8; ++i) {
      out[start + static_cast<std::size_t>(i)] = static_cast<char>((end >> (8 * i)) & 0xff);
    }
  }
}

}  // namespace

bool readFbxBinary(const std::string& bytes, Document& document, std::string& error) {
  document = Document();
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof(kMagic) - 1) != 0) {
    error = "not a binary FBX file";
    return false;
  }
  document.header = bytes.substr(0, kHeaderSize);
  // The version fills the header's last four bytes, lowest first: 4C 1D 00 00 is 7500.
  for (int i = 3; i >= 0; --i) {
    document.version = (document.version << 8) |
                       static_cast<unsigned char>(bytes[23 + static_cast<std::size_t>(i)]);
  }
  if (document.version < 7500) {
    error = "FBX version " + std::to_string(document.version) + " is not supported";
    return false;
  }
  // The top level runs up to its null record; what follows is the footer.
  std::size_t at = kHeaderSize;
  std::vector<Node> nodes;
  bool nullEnded = false;
  // Top-level records carry absolute end offsets; the list ends at the first null record.
  if (!readList(bytes, at, bytes.size(), nodes, nullEnded, error, 0)) return false;
  // readList accepts a list that simply runs to its end, but here the null record is the only mark
  // of where the footer begins.
  if (!nullEnded) {
    error = "the top level has no null record";
    return false;
  }
  // Set only after the whole list parsed, so a failed read leaves no nodes in the document.
  document.nodes = std::move(nodes);
  document.footer = bytes.substr(at);
  return true;
}

std::string writeFbxBinary(const Document& document) {
  std::string out = document.header;
  writeList(document.nodes, out);
  out.append(kNullRecord, '\0');
  out += document.footer;
  return out;
}

bool repairFbxBinary(const std::string& path, std::string& error) {
  const QString name = QString::fromLocal8Bit(path.c_str());
  QFile in(name);
  if (!in.open(QIODevice::ReadOnly)) {
    error = "cannot be read: " + in.errorString().toStdString();
    return false;
  }
  const QByteArray read = in.readAll();
  in.close();
  Document document;
  if (!readFbxBinary(read.toStdString(), document, error)) return false;
  const std::string repaired = writeFbxBinary(document);
  // QSaveFile writes to a temporary file and replaces the original at commit, so a failed write
  // leaves the old file as it was.
  QSaveFile out(name);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(repaired.data(), static_cast<qint64>(repaired.size())) !=
          static_cast<qint64>(repaired.size()) ||
      !out.commit()) {
    error = "cannot be written: " + out.errorString().toStdString();
    return false;
  }
  return true;
}

}  // namespace fbxbinary
