// Small key lists and a scratch folder for the dialog tests.
#pragma once

#include "VelaMemo/dialogs/KeyListFiles.h"
#include "VelaMemo/highlighters/ExtHilit.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace vela::test {

// A folder of its own for each test, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        fPath = std::filesystem::temp_directory_path() /
                ("vela_dialogs_" + std::to_string(::getpid()) + "_" + (info ? info->name() : "x"));
        std::filesystem::remove_all(fPath);
        std::filesystem::create_directories(fPath);
    }
    ~ScratchDir() { std::filesystem::remove_all(fPath); }
    UnicodeString File(const std::string& name) const { return tk::U((fPath / name).string()); }
    std::filesystem::path Path(const std::string& name) const { return fPath / name; }

private:
    std::filesystem::path fPath;
};

// Two keywords with every attribute set, one plain.
inline void FillKeywords(TExtKeywordList& list) {
    list.AddExtKeyWord(u"begin", WordOpt(woMatchCase) | WordOpt(woStartPar), 0x21, 7, 3, 9, -21, 0x00FF00,
                       -1);
    list.AddExtKeyWord(u"énd", WordOpt(woWholeWordsOnly), 0x01, 2, 0, 0, 0, -1, 0x0000FF);
    list.AddExtKeyWord(u"x", 0, 0, 1, 0, 0, 0, -1, -1);
}

inline void FillStartStop(TExtStartStopList& list) {
    list.AddExStartStopKey(u"/*", u"*/", WordOpt(woMatchCase), 0x02, 4, 1, 2, -4, 0x808080, -1,
                           SSOpt(ssoCollapsible));
    list.AddExStartStopKey(u"//", u"", 0, 0, 5, 0, 0, 0, -1, 0x112233, SSOpt(ssoParStop) | SSOpt(ssoDelStop));
}

} // namespace vela::test
