// The 3ds max biped form of the library's BVH file of one actor: joint names of the biped rig,
// forearm, hand and finger frames turned the biped's way, the upper arms' Z rotations offset by 90
// degrees, and the eight finger nubs as end sites.
//
// The conversion works on the line numbers and value columns of the library's layout (59 joints
// with fingers, no displacement, one element a line, 180 values a frame line), so the layout is
// checked first, whole, before anything is rewritten. Plain functions of their input; any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bvh_text/bvh_document.h"

// One renaming of the conversion: the first occurrence of the system name is replaced.
struct BipedJointRename {
  const char* systemName;
  const char* bipedName;
};

// The renamings, in the order they are applied: each one changes the text the next one searches,
// which keeps "Spine1" apart from "Spine", the collar apart from the shoulder and the hand apart
// from its fingers.
extern const BipedJointRename BipedJointNameTable[58];

// Why the text is not the library's BVH file of one actor with fingers and without displacement,
// as the conversion reads it; empty when it is.
std::string bipedInputFault(std::string_view text);

// The biped text of a library BVH text, as the conversion writes it: every output line ended by a
// line feed, numbers it computes in six significant digits (a negative zero keeps its sign), the
// other words as they stood. False, with nothing in output, when a CHANNELS line to be rewritten
// has fewer than five words.
bool convertToBipedText(std::string_view input, std::string& output);

// The biped file of a library BVH text as a document, made without the text between: the same
// document that ReadBvhFile reads from the text convertToBipedText writes, with the finger nubs
// made end sites as CloneForBipedNubs makes them. Empty (null root) when convertToBipedText fails
// or its text does not read back.
BvhDocument bipedDocumentOf(std::string_view input);

// A copy of the tree in which the eight finger nubs ("LeftFinger1Nub" to "LeftFinger4Nub",
// "RightFinger1Nub" to "RightFinger4Nub") are end sites without children; null for a null root.
std::unique_ptr<BvhNode> CloneForBipedNubs(const BvhNode* root);
