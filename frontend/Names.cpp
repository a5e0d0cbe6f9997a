#include "frontend/Names.h"

#include <cstring>
#include <vector>

#include <memory>

namespace Names {
namespace {

// Open addressing, at most half full, so a probe ends soon.
std::vector<Syntax::Name*> slots(1024);
std::size_t used = 0;

// Names outlive the trees of the procedures that mention them, which a check
// gives back as it goes, so they are kept apart, in blocks of their own.
constexpr std::size_t namesPerBlock = 4096;
std::vector<std::unique_ptr<Syntax::Name[]>> blocks;
std::size_t usedInBlock = namesPerBlock;

Syntax::Name* NewName() {
  if (usedInBlock == namesPerBlock) {
    blocks.emplace_back(new Syntax::Name[namesPerBlock]);
    usedInBlock = 0;
  }
  return &blocks.back()[usedInBlock++];
}

std::uint32_t Hash(const char* text, std::uint32_t length) {
  std::uint32_t h = 2166136261u;
  for (std::uint32_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
  return h;
}

void Grow() {
  std::vector<Syntax::Name*> old(slots.size() * 2);
  old.swap(slots);
  std::size_t mask = slots.size() - 1;
  for (Syntax::Name* name : old) {
    if (!name) continue;
    std::size_t i = name->hash & mask;
    while (slots[i]) i = (i + 1) & mask;
    slots[i] = name;
  }
}

}  // namespace

void Reset() {
  slots.assign(1024, nullptr);
  used = 0;
  blocks.clear();
  usedInBlock = namesPerBlock;
}

Syntax::Name* Intern(const char* text, std::uint32_t length) {
  std::uint32_t hash = Hash(text, length);
  std::size_t mask = slots.size() - 1;
  std::size_t i = hash & mask;
  for (; slots[i]; i = (i + 1) & mask) {
    Syntax::Name* name = slots[i];
    if (name->hash == hash && name->length == length && std::memcmp(name->text, text, length) == 0) return name;
  }
  Syntax::Name* name = NewName();
  *name = {text, length, hash, nullptr, 0};
  slots[i] = name;
  if (++used * 2 > slots.size()) Grow();
  return name;
}

}  // namespace Names
