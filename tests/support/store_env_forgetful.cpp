// An Env that forgets unsynced data at a simulated crash, for crash tests.
//
// Every file is a node; a directory maps names to nodes twice: as it is now
// and as its last sync left it. A node keeps the bytes of its last sync. A
// crash writes each directory's synced names back with their synced bytes
// and removes the names that were never synced.
#include <filesystem>
#include <map>
#include <vector>

#include "tests/support/store_env_doubles.h"

namespace kl {

namespace {

namespace fs = std::filesystem;

struct Node {
  std::vector<uint8_t> synced;  // the contents stable storage holds
};

std::string dirOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string normalDir(const std::string& dir) {
  std::error_code ec;
  std::string s = fs::absolute(dir.empty() ? "." : dir, ec).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

int readWhole(Env& env, const std::string& path, std::vector<uint8_t>* out) {
  std::unique_ptr<EnvFile> f;
  if (int err = env.open(path, OpenMode::kRead, &f)) return err;
  uint64_t size = 0;
  if (int err = f->size(&size)) return err;
  out->resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  if (int err = f->read(0, out->data(), out->size(), &got)) return err;
  out->resize(got);
  return 0;
}

}  // namespace

struct ForgetfulEnv::State {
  struct Dir {
    std::map<std::string, std::shared_ptr<Node>> now, synced;
  };
  Env* target;
  std::map<std::string, Dir> dirs;  // by absolute path

  // The directory of `path`, read from the disk the first time it is seen:
  // what is there then counts as synced.
  Dir& dir(const std::string& path) {
    const std::string d = normalDir(dirOf(path));
    auto it = dirs.find(d);
    if (it != dirs.end()) return it->second;
    Dir& fresh = dirs[d];
    std::error_code ec;
    for (fs::directory_iterator i(d, ec), end; !ec && i != end; i.increment(ec)) {
      if (!i->is_regular_file(ec)) continue;
      auto node = std::make_shared<Node>();
      readWhole(*target, i->path().string(), &node->synced);
      const std::string name = i->path().filename().string();
      fresh.now[name] = node;
      fresh.synced[name] = node;
    }
    return fresh;
  }
};

namespace {

class ForgetfulFile final : public EnvFile {
 public:
  ForgetfulFile(ForgetfulEnv& env, std::shared_ptr<Node> node, std::unique_ptr<EnvFile> target)
        : env_(env), node_(std::move(node)), target_(std::move(target)) {}

  int read(uint64_t offset, void* data, std::size_t n, std::size_t* got) override {
    return target_->read(offset, data, n, got);
  }
  int write(uint64_t offset, const void* data, std::size_t n) override {
    if (env_.dead()) return EIO;
    return target_->write(offset, data, n);
  }
  int size(uint64_t* out) override { return target_->size(out); }
  int truncate(uint64_t size) override {
    if (env_.dead()) return EIO;
    return target_->truncate(size);
  }
  int sync() override {
    if (env_.dead()) return EIO;
    if (int err = target_->sync()) return err;
    uint64_t size = 0;
    if (int err = target_->size(&size)) return err;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t got = 0;
    if (int err = target_->read(0, bytes.data(), bytes.size(), &got)) return err;
    bytes.resize(got);
    node_->synced = std::move(bytes);
    return 0;
  }

 private:
  ForgetfulEnv& env_;
  std::shared_ptr<Node> node_;
  std::unique_ptr<EnvFile> target_;
};

}  // namespace

ForgetfulEnv::ForgetfulEnv(Env* target) : EnvWrapper(target), state_(std::make_unique<State>()) {
  state_->target = target;
}

ForgetfulEnv::~ForgetfulEnv() = default;

int ForgetfulEnv::open(const std::string& path, OpenMode mode, std::unique_ptr<EnvFile>* file) {
  const bool changes = mode != OpenMode::kRead && mode != OpenMode::kReadWrite;
  if (dead_ && changes) return EIO;
  State::Dir& d = state_->dir(path);
  std::unique_ptr<EnvFile> inner;
  if (int err = EnvWrapper::open(path, mode, &inner)) return err;
  auto& node = d.now[baseOf(path)];
  if (!node) node = std::make_shared<Node>();  // made now: nothing of it is synced
  *file = std::make_unique<ForgetfulFile>(*this, node, std::move(inner));
  return 0;
}

int ForgetfulEnv::syncDirectory(const std::string& dir) {
  if (dead_) return EIO;
  if (int err = EnvWrapper::syncDirectory(dir)) return err;
  State::Dir& d = state_->dir((dir.empty() ? std::string(".") : dir) + "/x");
  d.synced = d.now;
  return 0;
}

int ForgetfulEnv::rename(const std::string& from, const std::string& to) {
  if (dead_) return EIO;
  State::Dir& df = state_->dir(from);
  State::Dir& dt = state_->dir(to);
  if (int err = EnvWrapper::rename(from, to)) return err;
  auto it = df.now.find(baseOf(from));
  std::shared_ptr<Node> node = it != df.now.end() ? it->second : std::make_shared<Node>();
  if (it != df.now.end()) df.now.erase(it);
  dt.now[baseOf(to)] = node;
  return 0;
}

int ForgetfulEnv::remove(const std::string& path) {
  if (dead_) return EIO;
  State::Dir& d = state_->dir(path);
  if (int err = EnvWrapper::remove(path)) return err;
  d.now.erase(baseOf(path));
  return 0;
}

void ForgetfulEnv::crash() {
  Env& disk = *state_->target;
  for (auto& [dir, d] : state_->dirs) {
    for (const auto& [name, node] : d.now)
      if (!d.synced.count(name)) disk.remove(dir + "/" + name);
    for (const auto& [name, node] : d.synced) {
      const std::string path = dir + "/" + name;
      disk.remove(path);
      std::unique_ptr<EnvFile> f;
      if (disk.open(path, OpenMode::kCreateNew, &f) == 0) f->write(0, node->synced.data(), node->synced.size());
    }
    d.now = d.synced;
  }
  dead_ = false;
}

}  // namespace kl
