// vdp-script's output files left as the shell's > leaves them: a file is replaced by a complete
// one only where nothing of it is lost, else written where it stands; what > refuses is refused.
// The cases that turn on permissions run as users made for the test, which needs root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct stat Stat(const std::string& path) {
  struct stat id {};
  lstat(path.c_str(), &id);
  return id;
}

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The user tools lock the user database: tests running side by side take turns.
bool Retried(const std::string& command) {
  for (int tries = 0; tries < 50; ++tries) {
    if (Shell(command)) return true;
    usleep(100000);
  }
  return false;
}

// A folder of its own for the test, open to the test's users.
class Folder {
 public:
  explicit Folder(const std::string& name) : path_(TempPath(name)) {
    fs::remove_all(path_);
    fs::create_directory(path_);
    chmod(path_.c_str(), 0755);
    std::ofstream(path_ / "s.vdp") << "run 3\n";
    chmod((path_ / "s.vdp").c_str(), 0644);
  }
  ~Folder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string Script() const { return *this / "s.vdp"; }

 private:
  fs::path path_;
};

// Two users of one group, made for the test and removed after it; none when not run as root.
class Users {
 public:
  Users() {
    if (geteuid() != 0) return;
    const std::string id = std::to_string(getpid());
    group = "vdpg" + id, a = "vdpa" + id, b = "vdpb" + id;
    made_ = Retried("groupadd " + group) && Retried("useradd -M -N -g " + group + " " + a) &&
            Retried("useradd -M -N -g " + group + " " + b);
  }
  ~Users() {
    if (geteuid() != 0) return;
    Retried("userdel " + a);
    Retried("userdel " + b);
    Retried("groupdel " + group);
  }
  bool Made() const { return made_; }
  // The command run as the user (no quote in it).
  static std::string As(const std::string& user, const std::string& command) {
    return "runuser -u " + user + " -- sh -c '" + command + "'";
  }
  void Own(const std::string& path, const std::string& user) const {
    ASSERT_TRUE(Shell("chown " + user + ":" + group + " " + path)) << path;
  }
  std::string group, a, b;

 private:
  bool made_ = false;
};

#define NEED_USERS(users)                                                                               \
  if (geteuid() != 0) GTEST_SKIP() << "permissions are tested as users made for the test: run as root"; \
  if (!(users).Made()) GTEST_SKIP() << "useradd could not make the test's users"

const std::string kExe = VDP_SCRIPT_EXE;

// A link planted by another user in a sticky world-writable folder is not followed, as the
// kernel's rule for such folders has it; the folder owner's own link is.
TEST(OutputFiles, APlantedLinkInASharedFolderIsRefused) {
  Users users;
  NEED_USERS(users);
  const Folder d("planted");
  const std::string shared = d / "shared";
  fs::create_directory(shared);
  chmod(shared.c_str(), 01777);
  std::ofstream(d / "victim") << "secret";
  chmod((d / "victim").c_str(), 0600);
  ASSERT_TRUE(Shell(Users::As(users.a, "ln -s " + d / "victim " + shared + "/link")));
  const CommandResult refused = RunCommand(kExe + " --trace " + shared + "/link " + d.Script());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "vdp-script: cannot write " + shared + "/link: Permission denied\n");
  EXPECT_EQ(Slurp(d / "victim"), "secret");
  EXPECT_EQ(Stat(d / "victim").st_mode & 07777, 0600u);

  fs::create_symlink(d / "victim", shared + "/own");
  const CommandResult followed = RunCommand(kExe + " --trace " + shared + "/own " + d.Script());
  EXPECT_EQ(followed.status, 0) << followed.err;
  EXPECT_EQ(Slurp(d / "victim").substr(0, 8), "restart ");
  EXPECT_TRUE(fs::is_symlink(shared + "/own"));
}

// A file of another user, shared through the group, is written in place: it keeps its owner,
// group and mode, where a replacement would have been the writer's own.
TEST(OutputFiles, AGroupSharedFileKeepsItsOwnerGroupAndMode) {
  Users users;
  NEED_USERS(users);
  const Folder d("group");
  users.Own(d / "", users.a);
  chmod((d / "").c_str(), 0775);
  const std::string file = d / "shared.txt";
  std::ofstream(file) << "old";
  users.Own(file, users.a);
  chmod(file.c_str(), 0660);
  const struct stat before = Stat(file);
  const CommandResult result = RunCommand(Users::As(users.b, kExe + " --trace " + file + " " + d.Script()));
  EXPECT_EQ(result.status, 0) << result.err;
  const struct stat after = Stat(file);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode & 07777, 0660u);
  EXPECT_EQ(Slurp(file).substr(0, 8), "restart ");
}

// What > refuses is refused (a file its user made read-only); what > writes is written, in
// place where the folder cannot take a replacement.
TEST(OutputFiles, AReadOnlyFileIsRefusedAndOneInAReadOnlyFolderWrittenInPlace) {
  Users users;
  NEED_USERS(users);
  const Folder d("readonly");
  const std::string locked = d / "locked.txt", open = d / "open.txt";
  for (const std::string& file : {locked, open}) {
    std::ofstream(file) << "old";
    users.Own(file, users.a);
  }
  chmod(locked.c_str(), 0444);
  chmod(open.c_str(), 0644);
  const CommandResult refused = RunCommand(Users::As(users.a, kExe + " --trace " + locked + " " + d.Script()));
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("Permission denied"), std::string::npos) << refused.err;
  EXPECT_EQ(Slurp(locked), "old");

  const ino_t inode = Stat(open).st_ino;
  const CommandResult written = RunCommand(Users::As(users.a, kExe + " --png " + open + " " + d.Script()));
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(Slurp(open).substr(1, 3), "PNG");
  EXPECT_EQ(Stat(open).st_ino, inode);
}

// A file that is more than its bytes keeps what it is: a hard link stays one file with the new
// text under both names, extended attributes and set-id bits stay, a dangling link stays a
// link to the file made through it.
TEST(OutputFiles, AFileKeepsItsLinksAndAttributes) {
  const Folder d("keep");
  std::ofstream(d / "hard.txt") << "old";
  fs::create_hard_link(d / "hard.txt", d / "other.txt");
  std::ofstream(d / "attr.txt") << "old";
  const bool attributes = setxattr((d / "attr.txt").c_str(), "user.vdp", "kept", 4, 0) == 0;
  fs::create_symlink("made.txt", d / "dangling");
  std::ofstream(d / "setid.csv") << "old";
  chmod((d / "setid.csv").c_str(), 06754);
  const CommandResult result = RunCommand(kExe + " --trace " + d / "hard.txt" + " --log " + d / "attr.txt" + " --png " +
                                          d / "dangling" + " --cycles " + d / "setid.csv " + d.Script());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Stat(d / "hard.txt").st_ino, Stat(d / "other.txt").st_ino);
  EXPECT_EQ(Slurp(d / "other.txt").substr(0, 8), "restart ");
  if (attributes) {
    char value[8] = {};
    EXPECT_EQ(getxattr((d / "attr.txt").c_str(), "user.vdp", value, sizeof value), 4);
    EXPECT_EQ(std::string(value), "kept");
  }
  EXPECT_TRUE(fs::is_symlink(d / "dangling"));
  EXPECT_EQ(Slurp(d / "made.txt").substr(1, 3), "PNG");
  // The set-id bits of a file its owner writes stay (the owner is given back before the mode).
  EXPECT_EQ(Stat(d / "setid.csv").st_mode & 07777, 06754u);
  EXPECT_NE(Slurp(d / "setid.csv"), "old");

  // Two outputs that reach one file yet to be made, one through a dangling link: refused.
  fs::create_symlink("new.txt", d / "to-new");
  const CommandResult same = RunCommand(kExe + " --trace " + d / "new.txt" + " --log " + d / "to-new " + d.Script());
  EXPECT_EQ(same.status, 2);
  EXPECT_NE(same.err.find("are the same file"), std::string::npos) << same.err;
  EXPECT_FALSE(fs::exists(d / "new.txt"));
}

// An ACL as the kernel stores it: the owner rw, the user of the given id r, the rest r.
std::string UserReadsAcl(std::uint32_t user) {
  std::string acl;
  auto word = [&acl](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  word(2, 4);  // the format's version
  const std::uint32_t kAny = 0xFFFFFFFF;
  const std::uint32_t entries[][3] = {
      {0x01, 6, kAny}, {0x02, 4, user}, {0x04, 4, kAny}, {0x10, 4, kAny}, {0x20, 4, kAny}};
  for (const auto& [tag, perm, id] : entries) word(tag, 2), word(perm, 2), word(id, 4);
  return acl;
}

std::string Attribute(const std::string& path, const char* name) {
  std::string value(256, '\0');
  const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
  return size < 0 ? "" : value.substr(0, static_cast<std::size_t>(size));
}

// A replaced file keeps its own ACL, and takes none from the folder's default ACL.
TEST(OutputFiles, AReplacedFileKeepsItsAclAndGainsNone) {
  const Folder d("acl");
  const std::string acl = UserReadsAcl(65534), inherited = UserReadsAcl(65533), folder = d / "shared",
                    own = folder + "/own.txt", plain = folder + "/plain.txt";
  fs::create_directory(folder);
  std::ofstream(own) << "old";
  std::ofstream(plain) << "old";
  if (setxattr(own.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      setxattr(folder.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no ACLs";
  }
  const CommandResult result = RunCommand(kExe + " --trace " + own + " --log " + plain + " " + d.Script());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Attribute(own, "system.posix_acl_access"), acl);
  EXPECT_EQ(Attribute(plain, "system.posix_acl_access"), "");
  EXPECT_EQ(Slurp(own).substr(0, 8), "restart ");
}

// A failure in a file written in place says that the file is partly written.
TEST(OutputFiles, AFailureInPlaceSaysTheFileIsPartlyWritten) {
  const Folder d("partly");
  std::ofstream(d / "t.txt") << "old";
  fs::create_hard_link(d / "t.txt", d / "u.txt");
  std::ofstream(d / "long.vdp") << "run 300000\n";
  const CommandResult result =
      RunCommand("(trap '' XFSZ; ulimit -f 8; " + kExe + " --trace " + d / "t.txt " + d / "long.vdp)");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "vdp-script: cannot write " + d / "t.txt" + ": File too large; the file is partly written\n");
}

// A file bound over another is no name a rename can replace: it is written in place.
TEST(OutputFiles, ABindMountedFileIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "binding a file needs root";
  const Folder d("bind");
  std::ofstream(d / "source.txt") << "old";
  std::ofstream(d / "bound.txt") << "";
  if (!Shell("mount --bind " + d / "source.txt " + d / "bound.txt")) GTEST_SKIP() << "mount --bind is not allowed here";
  const CommandResult result = RunCommand(kExe + " --trace " + d / "bound.txt " + d.Script());
  Shell("umount " + d / "bound.txt");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Slurp(d / "source.txt").substr(0, 8), "restart ");
}

}  // namespace
