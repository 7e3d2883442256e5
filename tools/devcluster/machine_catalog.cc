/*
 * Turns the seed machines into finished API objects, each with a fresh uid and a version drawn
 * from the request store, and keeps them in a map ordered by namespace, then name. Build comes
 * first; the lookups then read the map, handing out a pointer into it or copies of its objects.
 * AddFault changes entries without a lock, so it belongs before requests are served.
 */
#include "tools/devcluster/machine_catalog.h"

#include <fmt/format.h>

#include <chrono>

#include "platform/crypto/random.h"
#include "platform/text/time.h"

namespace orx::devcluster {

errors::Result<std::string> NewUid() {
  auto bytes = crypto::RandomBytes(16);
  if (!bytes) return errors::Fail(bytes.error());
  auto& b = *bytes;
  // The high half of byte 6 becomes the UUID version and the top two bits of byte 8 the variant:
  // 0xab turns into 0x4b, 0xff into 0xbf.
  b[6] = static_cast<char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);
  std::string hex;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // A dash before bytes 4, 6, 8 and 10 gives the 8-4-4-4-12 digit grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) hex += '-';
    hex += fmt::format("{:02x}", static_cast<unsigned char>(b[i]));
  }
  return hex;
}

errors::Result<MachineCatalog> MachineCatalog::Build(const std::vector<SeedMachine>& seed, RequestStore& versions) {
  MachineCatalog catalog;
  auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  for (const auto& m : seed) {
    auto uid = NewUid();
    if (!uid) return errors::Fail(uid.error());
    Json metadata = {{"name", m.name},
                     {"namespace", m.namespace_name},
                     {"uid", *uid},
                     {"resourceVersion", std::to_string(versions.NextVersion())},
                     {"creationTimestamp", text::FormatRFC3339UTC(now)}};
    Json spec = Json::object();
    // An empty name is left out, so that clients see an absent field and not an empty string.
    if (!m.image_name.empty()) spec["imageName"] = m.image_name;
    if (!m.class_name.empty()) spec["className"] = m.class_name;
    spec["powerState"] = m.power_state;
    Json object = {{"kind", "VirtualMachine"},
                   {"apiVersion", kGroupVersion},
                   {"metadata", metadata},
                   {"spec", spec},
                   {"status", {{"powerState", m.power_state}}}};
    // A later seed entry with the same namespace and name would replace the earlier one.
    catalog.machines_[{m.namespace_name, m.name}] = Machine{std::move(object), m.faults};
  }
  return catalog;
}

const Machine* MachineCatalog::Find(const std::string& ns, const std::string& name) const {
  auto it = machines_.find({ns, name});
  return it == machines_.end() ? nullptr : &it->second;
}

std::vector<Json> MachineCatalog::List(const std::string& ns) const {
  std::vector<Json> items;
  for (const auto& [key, machine] : machines_) {
    if (key.first == ns) items.push_back(machine.object);
  }
  return items;
}

std::vector<Json> MachineCatalog::ListAll() const {
  std::vector<Json> items;
  for (const auto& [key, machine] : machines_) items.push_back(machine.object);
  return items;
}

Faults MachineCatalog::FaultsFor(const Faults& global, const std::string& ns, const std::string& name) const {
  Faults faults = global;
  // The merge works on a copy, so one machine's faults never leak into `global`.
  if (const Machine* m = Find(ns, name)) faults.MergeFrom(m->faults);
  return faults;
}

bool MachineCatalog::AddFault(const std::string& name, const Faults& faults) {
  bool found = false;
  for (auto& [key, machine] : machines_) {
    // The name alone decides, so machines of that name in several namespaces all get the fault;
    // hence no early exit.
    if (key.second != name) continue;
    machine.faults.MergeFrom(faults);
    found = true;
  }
  return found;
}

}  // namespace orx::devcluster
