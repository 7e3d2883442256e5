// What krew installs the plugin from: the manifest in krew's plugin manifest format, and an
// archive that matches its checksum and unpacks, by the manifest's file operations, to the
// program kubectl runs as its plugin.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>

#include "platform/yaml/json.h"
#include "platform/yaml/parse.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orx::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::RunProgram;

const std::string kDir = ORX_KREW_DIR;

// Each member's expected kind; krew reads manifests strictly, so no other member may appear.
using Shape = std::map<std::string, json::value_t>;

// Reports unknown members and wrong kinds but not missing ones, so callers check required members
// themselves. The ASSERT leaves only this function; the calling test goes on.
void ExpectShape(const json& object, const Shape& shape, const std::string& where) {
  ASSERT_TRUE(object.is_object()) << where;
  for (const auto& [key, value] : object.items()) {
    auto it = shape.find(key);
    if (it == shape.end()) {
      ADD_FAILURE() << where << ": unknown member " << key;
    } else {
      EXPECT_EQ(value.type(), it->second) << where << "." << key << " is " << value.type_name();
    }
  }
}

class KrewFiles : public ::testing::Test {
 protected:
  // Runs afresh before each test. A failed ASSERT here keeps the test body from running, so the
  // tests can rely on a parsed manifest and exactly one archive.
  void SetUp() override {
    auto text = ReadFile(kDir + "/vm.yaml");
    auto document = yaml::Parse(text);
    ASSERT_TRUE(document && document->root) << (document ? "no document" : document.error().message());
    auto tree = yaml::ToJson(*document->root);
    ASSERT_TRUE(tree) << tree.error().message();
    manifest_ = *tree;
    for (const auto& entry : fs::directory_iterator(kDir)) {
      if (entry.path().string().ends_with(".tar.gz")) archives_.push_back(entry.path().string());
    }
    // A second archive, such as one left from another version, fails here, because archives_[0]
    // might then not be the one the manifest describes.
    ASSERT_EQ(archives_.size(), 1u) << "archives in " << kDir;
  }

  // The const operator[] does not add what it fails to find, so the platform entry must exist
  // before this is called.
  const json& Platform() const { return manifest_["spec"]["platforms"][0]; }

  json manifest_;
  std::vector<std::string> archives_;
};

TEST_F(KrewFiles, ManifestHasEveryRequiredFieldWithItsType) {
  ExpectShape(manifest_,
              {{"apiVersion", json::value_t::string},
               {"kind", json::value_t::string},
               {"metadata", json::value_t::object},
               {"spec", json::value_t::object}},
              "manifest");
  // manifest_ is not const here, so a missing member is added as null and the comparison fails
  // with a message.
  EXPECT_EQ(manifest_["apiVersion"], "krew.googlecontainertools.github.com/v1alpha2");
  EXPECT_EQ(manifest_["kind"], "Plugin");
  ExpectShape(manifest_["metadata"], {{"name", json::value_t::string}}, "metadata");
  EXPECT_EQ(manifest_["metadata"]["name"], "vm");  // kubectl vm, and the manifest's file name

  const json& spec = manifest_["spec"];
  ExpectShape(spec,
              {{"version", json::value_t::string},
               {"homepage", json::value_t::string},
               {"shortDescription", json::value_t::string},
               {"description", json::value_t::string},
               {"caveats", json::value_t::string},
               {"platforms", json::value_t::array}},
              "spec");
  // ExpectShape() accepts a spec that lacks members, so each required one is asked for by name.
  for (const char* required : {"version", "homepage", "shortDescription", "description", "caveats", "platforms"}) {
    EXPECT_TRUE(spec.contains(required)) << required;
  }
  // Matches v1.2.3 and v1.2.3-rc.1, but not 1.2.3 or v1.2.
  EXPECT_TRUE(std::regex_match(spec.value("version", ""), std::regex(R"(v\d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?)")))
      << spec["version"];
  EXPECT_TRUE(spec.value("homepage", "").starts_with("https://")) << spec["homepage"];
  EXPECT_FALSE(spec.value("shortDescription", "").empty());
  EXPECT_THAT(spec.value("caveats", ""), HasSubstr("vm.orx.dev"));  // what the cluster must serve

  // An ASSERT, since Platform() below reads the first entry.
  ASSERT_EQ(spec["platforms"].size(), 1u);
  ExpectShape(Platform(),
              {{"selector", json::value_t::object},
               {"uri", json::value_t::string},
               {"sha256", json::value_t::string},
               {"files", json::value_t::array},
               {"bin", json::value_t::string}},
              "platform");
  EXPECT_EQ(Platform()["selector"], json::parse(R"({"matchLabels": {"os": "linux", "arch": "amd64"}})"));
  // Lower case only, as sha256sum prints it; the other test compares the two as text.
  EXPECT_TRUE(std::regex_match(Platform().value("sha256", ""), std::regex("[0-9a-f]{64}"))) << Platform()["sha256"];
  const std::string archive = fs::path(archives_[0]).filename().string();
  // The file name has the version without its v: v1.2.3 gives kubectl-vm_1.2.3_linux_amd64.tar.gz.
  EXPECT_EQ(archive, "kubectl-vm_" + spec.value("version", "").substr(1) + "_linux_amd64.tar.gz");
  EXPECT_TRUE(Platform().value("uri", "").starts_with("https://"));
  EXPECT_TRUE(Platform().value("uri", "").ends_with("/" + archive)) << Platform()["uri"];
  for (const auto& file : Platform()["files"]) {
    ExpectShape(file, {{"from", json::value_t::string}, {"to", json::value_t::string}}, "files[]");
  }
}

// As krew installs it: the checksum is checked, the archive unpacked, each file operation copies
// its `from` into the installation directory at `to`, and `bin` is what kubectl runs.
TEST_F(KrewFiles, ArchiveMatchesItsChecksumAndInstallsTheProgram) {
  auto sum = RunProgram(RunOptions({"sha256sum", archives_[0]}));
  ASSERT_EQ(sum.exit_code, 0) << sum.Describe();
  // sha256sum prints 64 hex digits, then the file name.
  EXPECT_EQ(sum.out.substr(0, 64), Platform()["sha256"]);

  auto listing = RunProgram(RunOptions({"tar", "-tvzf", archives_[0]}));
  ASSERT_EQ(listing.exit_code, 0) << listing.Describe();
  // The program must be the first entry and the licence the last, both owned by user and group 0.
  // tar prints owner names where the archive holds them, so 0/0 also means that it holds numbers
  // alone.
  EXPECT_TRUE(std::regex_search(listing.out, std::regex(R"(^-rwxr-xr-x 0/0 .* kubectl-vm\n)"))) << listing.out;
  EXPECT_TRUE(std::regex_search(listing.out, std::regex(R"(\n-rw-r--r-- 0/0 .* LICENSE\n$)"))) << listing.out;

  testsupport::TempDir unpacked("krew-unpacked"), installed("krew-installed");
  auto untar = RunProgram(RunOptions({"tar", "-xzf", archives_[0], "-C", unpacked.path()}));
  ASSERT_EQ(untar.exit_code, 0) << untar.Describe();
  std::set<std::string> copied;
  for (const auto& file : Platform()["files"]) {
    const fs::path from = fs::path(unpacked.path()) / file.value("from", "");
    // `to` names a directory and the file keeps its own name: with `to` as "." the program lands
    // at ./kubectl-vm under the installation directory.
    const fs::path to = fs::path(installed.path()) / file.value("to", "") / from.filename();
    ASSERT_TRUE(fs::exists(from)) << from;
    fs::create_directories(to.parent_path());
    // The copy keeps the permission bits, so the execute bit checked below is the one from the
    // archive.
    fs::copy(from, to, fs::copy_options::overwrite_existing);
    // relative() also removes a "." in the path, so ./kubectl-vm is recorded as kubectl-vm.
    copied.insert(fs::relative(to, installed.path()).string());
  }
  // Comparing the whole set catches a file operation too many as well as one missing.
  EXPECT_EQ(copied, (std::set<std::string>{"kubectl-vm", "LICENSE"}));
  EXPECT_EQ(ReadFile(installed.Join("LICENSE")), ReadFile(std::string(ORX_SOURCE_DIR) + "/LICENSE"));

  // `bin` is looked up among the installed copies, not in the unpacked archive, so it has to agree
  // with the file operations.
  const std::string bin = installed.Join(Platform().value("bin", ""));
  struct stat st {};
  ASSERT_EQ(::stat(bin.c_str(), &st), 0) << bin;
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  auto version = RunProgram(RunOptions({bin, "version"}));
  EXPECT_EQ(version.exit_code, 0) << version.Describe();
  // Ties the program to the manifest: both must give the same version, with its leading v.
  EXPECT_EQ(version.out, manifest_["spec"].value("version", "") + "\n");
  auto help = RunProgram(RunOptions({bin, "--help"}));
  EXPECT_THAT(help.out, HasSubstr("  kubectl vm [command]\n"));  // run as kubectl's plugin
}

}  // namespace
}  // namespace orx::testing
