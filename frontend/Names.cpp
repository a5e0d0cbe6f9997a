/*
 * Intern hashes a spelling and probes slot by slot until it meets the same spelling or an empty
 * slot, where a new Name goes. Grow moves only pointers, so a Name's address stays valid.
 */
#include "frontend/Names.h"

#include <cstring>

namespace Names {
namespace {

std::uint32_t Hash(const char* text, std::uint32_t length) {
  std::uint32_t h = 2166136261u;
  for (std::uint32_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
  return h;
}

}  // namespace

Syntax::Name* Table::NewName() {
  // Also true on the first call, as usedInBlock_ starts full.
  if (usedInBlock_ == namesPerBlock) {
    blocks_.emplace_back(new Syntax::Name[namesPerBlock]);
    usedInBlock_ = 0;
  }
  return &blocks_.back()[usedInBlock_++];
}

void Table::Grow() {
  std::vector<Syntax::Name*> old(slots_.size() * 2);
  old.swap(slots_);
  std::size_t mask = slots_.size() - 1;
  for (Syntax::Name* name : old) {
    if (!name) continue;
    // The names are distinct, so any empty slot will do without comparing text.
    std::size_t i = name->hash & mask;
    while (slots_[i]) i = (i + 1) & mask;
    slots_[i] = name;
  }
}

Syntax::Name* Table::Intern(const char* text, std::uint32_t length) {
  std::uint32_t hash = Hash(text, length);
  std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i]; i = (i + 1) & mask) {
    Syntax::Name* name = slots_[i];
    if (name->hash == hash && name->length == length && std::memcmp(name->text, text, length) == 0) return name;
  }
  Syntax::Name* name = NewName();
  *name = {text, length, hash, nullptr, 0, 0};
  slots_[i] = name;
  // With 1024 slots the 513th name doubles them; the size stays a power of two, which the mask
  // needs.
  if (++used_ * 2 > slots_.size()) Grow();
  return name;
}

}  // namespace Names
