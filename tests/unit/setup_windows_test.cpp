// Finding the game on Windows: the launcher's uninstall entry in the registry (a fake one written
// by the test into the current user's hive) and the drive scan. Runs in the Windows build (Wine).
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/game_setup.h"
#include "platform/utf16_win32.h"
#include "setup/setup.h"
#include "support/test_support.h"
#include "util/files.h"

namespace quenlow::setup {
namespace {

namespace fs = std::filesystem;
using testing::ScopedDataDir;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

const wchar_t* const KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vorrakine";

// The launcher's uninstall entry under HKEY_CURRENT_USER, removed again at the end.
class FakeUninstallKey {
 public:
  explicit FakeUninstallKey(const std::string& value) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    const std::wstring wide = platform::win::widen(value);
    EXPECT_EQ(RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                             static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  ~FakeUninstallKey() { RegDeleteKeyW(HKEY_CURRENT_USER, KEY); }
};

class SetupWindows : public ::testing::Test {
 protected:
  TempDir tmp_;
  ScopedDataDir data_{tmp_.path() / "data", 8270};
  ScopedEnv local_{"LOCALAPPDATA", files::utf8(tmp_.path() / "Local")};
};

TEST_F(SetupWindows, LauncherFolderFromTheUninstallEntryLeadsToTheGame) {
  const fs::path launcher = tmp_.path() / files::from_utf8("Vorrakine Launcher Ü");
  const fs::path game = tmp_.path() / files::from_utf8("Spiele Ü") / "Vorrakine" / "default" / "game";
  write_text(game / "prime.exe", "");
  write_text(launcher / "launcher_settings.ini",
             "[General]\r\n4..TEMP_GAME_PATH=C:\\Temp\r\n4..GAME_PATH=\"" + files::utf8(game) + "\"\r\n");
  FakeUninstallKey entry("  \"" + files::utf8(launcher / "uninstall.exe") + "\"  ");

  const auto dirs = launcher_dirs();
  ASSERT_GE(dirs.size(), 2u);
  EXPECT_EQ(dirs[0], tmp_.path() / "Local" / "Vorrakine");
  EXPECT_EQ(dirs[1], launcher);
  EXPECT_EQ(launcher_game_paths(), std::vector<fs::path>{game});
  EXPECT_EQ(find_game_dir(), game);
}

TEST_F(SetupWindows, EmptyOrDuplicateEntriesAddNoFolder) {
  {
    FakeUninstallKey empty("  \"\"  ");
    EXPECT_EQ(launcher_dirs(), std::vector<fs::path>{tmp_.path() / "Local" / "Vorrakine"});
  }
  {
    // The same folder as %LOCALAPPDATA%\Vorrakine, in other letters' case: kept once.
    FakeUninstallKey same(files::utf8(tmp_.path() / "LOCAL" / "VORRAKINE" / "uninstall.exe"));
    EXPECT_EQ(launcher_dirs(), std::vector<fs::path>{tmp_.path() / "Local" / "Vorrakine"});
  }
  {
    // Pointing nowhere: the folder is listed, and reading its launcher file simply finds nothing.
    FakeUninstallKey nowhere("Q:\\Nowhere\\uninstall.exe");
    EXPECT_EQ(launcher_dirs().size(), 2u);
    EXPECT_TRUE(launcher_game_paths().empty());
  }
}

TEST_F(SetupWindows, DriveScanFindsTheGameBelowAFolderNamedAfterIt) {
  const auto drives = platform::drive_roots();
  ASSERT_TRUE(drives && !drives->empty());
  EXPECT_EQ((*drives)[0].size(), 3u) << (*drives)[0];
  // On the PC's own drive, in a folder of this test's, removed at the end.
  const fs::path root = fs::path(platform::win::widen((*drives)[0])) / "Games";
  const fs::path title = root / files::from_utf8("zz Vorrakine Test Ü");
  const fs::path game = title / "Vorrakine" / "default" / "game";
  write_text(game / "prime.exe", "");
  const auto found = scan_for_game(scan_roots(*drives));
  std::error_code ec;
  fs::remove_all(title, ec);
  if (fs::is_empty(root, ec)) fs::remove(root, ec);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, game);
}

// The game holding the settings open without sharing, or the player marking them read-only: a clear
// answer, and the file as it was.
TEST_F(SetupWindows, LockedOrReadOnlySettingsAreLeftAlone) {
  const fs::path game = tmp_.path() / "game";
  write_text(game / "prime.exe", "");
  const fs::path file = game / MOD_SETTINGS;
  write_text(file, "[sync]\n");
  {
    HANDLE locked = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    const Json answer = connect(game);
    CloseHandle(locked);
    EXPECT_EQ(answer["ok"], false);
    EXPECT_NE(answer.value("error", "").find("another program may have it open"), std::string::npos) << answer.dump();
  }
  EXPECT_EQ(testing::read_text(file), "[sync]\n");

  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  const Json answer = connect(game);
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(answer["ok"], false);
  EXPECT_NE(answer.value("error", "").find("read-only"), std::string::npos) << answer.dump();
  EXPECT_EQ(testing::read_text(file), "[sync]\n");
}

}  // namespace
}  // namespace quenlow::setup
#endif
