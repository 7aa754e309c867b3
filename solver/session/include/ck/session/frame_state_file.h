// The avatar blocks of the ".fcd" frame-state file that sits beside a raw recording: per stored
// frame the solver state, then the user's contact edits; the file starts with the magic and the
// writer's version.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "ck/base/library_version.h"
#include "ck/solving/stored_frame.h"

namespace ck {

constexpr char kFrameStateMagic[3] = {'F', 'E', 'C'};
constexpr std::size_t kFrameStateHeaderSize = 11;  // magic and the writer's version
constexpr int kLegacyFrameStateNodeCount = 21;

// The file header: the magic and the writer's version (packed: major in the lowest 16 bits,
// revision in the highest). Reading fails on a short file or another magic.
bool writeFrameStateHeader(std::FILE* file, const LibraryVersion& version);
bool readFrameStateHeader(std::FILE* file, std::uint64_t* version);

// Bytes of one avatar block of n frames with nodeCount BVH nodes, in the layout written by a
// library of that packed version (major in the lowest 16 bits, revision in the highest).
std::uint64_t frameStateBlockSize(std::size_t frames, int nodeCount, std::uint64_t version);

// Writes the block as written today; false when the file refused bytes. Only the bits of the
// contact bones are written: no other bone has a contact.
bool writeFrameStateBlock(std::FILE* file, const StoredFrameList& frames, int nodeCount);

// Reads a block of `frames` frames of that version without applying anything: true when it is
// whole, its states are plausible numbers and its contact words name contact bones only.
bool checkFrameStateBlock(std::FILE* file, std::size_t frames, std::uint64_t version,
                          int nodeCount);

// Reads one block of that version into the frames: states, edit marks and contact flags (the
// computed flags stay). Stops at the end of the file, returning false; the frames not reached
// keep what they held.
bool readFrameStateBlock(std::FILE* file, StoredFrameList& frames, std::uint64_t version,
                         int nodeCount);

}  // namespace ck
