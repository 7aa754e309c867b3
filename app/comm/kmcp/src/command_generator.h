// The command builders: a base that writes each frame type's header from the command table and
// copies the caller's payload and destination, and one generator per device family with the
// family's own payload rules.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "kmcp/commands.h"

namespace kmcp {

// The caller's payload as the family rules read it.
struct CommandPayload {
  const std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;

  bool HasByte() const { return bytes && length >= 1; }
  // A 32-bit value is read only from four or more bytes.
  std::optional<std::uint32_t> U32() const;
};

class CmdGeneratorBase {
 public:
  CmdGeneratorBase(std::uint8_t defaultDestination, bool buildsLongFrames);
  virtual ~CmdGeneratorBase() = default;
  CmdGeneratorBase(const CmdGeneratorBase&) = delete;
  CmdGeneratorBase& operator=(const CmdGeneratorBase&) = delete;

  // The frame of a command code in the generator's buffer, or null.
  const std::uint8_t* Build(std::uint32_t code, std::uint32_t* length, const void* payload,
                            std::uint32_t payloadLength, std::uint8_t destination);
  const std::uint8_t* Last(std::uint32_t* length) const;
  // Takes the frame buffer and the sequence counter of the generator it replaces.
  void TakeOver(CmdGeneratorBase& previous);

 protected:
  // The family's payload rules, after the flags have placed payload and destination.
  virtual void ApplyFamilyRule(std::uint32_t code, const CommandPayload& payload,
                               std::uint8_t destination) = 0;

  // Writes a byte of the frame being built; bytes outside its header and payload are left alone.
  void SetByte(std::uint32_t at, std::uint8_t value);
  // Two texts joined by a colon in the payload: the part before it, 0, the part after it, 0,
  // from byte `at`, cut where the frame's payload ends.
  void WriteTextPair(std::uint32_t at, const CommandPayload& payload);

 private:
  std::uint32_t FrameLength(const CommandRow& row, std::uint32_t payloadLength) const;
  bool PayloadFits(const CommandRow& row, std::uint32_t code, std::uint32_t payloadLength) const;
  bool PrepareBuffer(std::uint32_t length);
  void WriteHeader(const CommandRow& row);

  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint32_t capacity_ = 0;
  std::uint32_t length_ = 0;  // of the last built frame; 0 after a failed build
  std::uint8_t sequence_ = 0;
  std::uint16_t blockCounter_ = 0;
  std::uint8_t defaultDestination_;
  bool buildsLongFrames_;  // types 7 and 16
};

std::unique_ptr<CmdGeneratorBase> CreateCommandGenerator(std::uint32_t family);

}  // namespace kmcp
