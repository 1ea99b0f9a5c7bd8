/*
 * Builds a chained hash over a script's labels and finds label positions in it, ignoring ASCII
 * letter case. Links are item indices rather than pointers, and items borrow the script's name
 * pointers, so the script must outlive the hash.
 */
#include "script/label_hash.h"

#include <string_view>

namespace emaki {
namespace {

bool NameMatchesLabel(const LabelHashItem& item, const char* name, size_t length) {
  if (item.length != length || item.name == nullptr) return false;
  for (size_t i = 0; i < length; ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(item.name[i]) != lower(name[i])) return false;
  }
  return true;
}

}  // namespace

void BuildLabelHash(const CompiledScript& script, LabelHash* hash) {
  hash->items.clear();
  hash->items.reserve(script.labels.size());
  hash->heads.assign(kLabelBucketCount, -1);
  for (const ScriptLabel& label : script.labels) {
    LabelHashItem item;
    item.name = label.name;
    // A label with a null name is hashed as empty text, and NameMatchesLabel then refuses it, so
    // no lookup returns it.
    const std::string_view name = label.name ? std::string_view(label.name) : std::string_view();
    item.length = IdentifierLength(name);
    item.code = label.code;
    const uint32_t bucket = IdentifierHash(name, item.length);
    item.next = hash->heads[bucket];
    hash->heads[bucket] = static_cast<int>(hash->items.size());
    hash->items.push_back(item);
  }
}

int32_t FindLabelInHash(const LabelHash& hash, const char* name) {
  // Before BuildLabelHash has run there are no heads to index, so a lookup reports kNoPosition.
  if (hash.heads.empty() || name == nullptr) return kNoPosition;
  const std::string_view text(name);
  const size_t length = IdentifierLength(text);
  for (int i = hash.heads[IdentifierHash(text, length)]; i >= 0; i = hash.items[i].next) {
    const LabelHashItem& item = hash.items[i];
    if (NameMatchesLabel(item, name, length)) return item.code;
  }
  return kNoPosition;
}

}  // namespace emaki
