// TWAIN sessions over our source manager and SANE's test backend: the modal acquisition against a golden log and
// scanimage's page, the cancelled dialog, the modeless acquisition in the application's loop, the query sessions,
// and what a session does when the manager fails, throws or answers nonsense (through a seam in place of the
// manager's entry).
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "io/acquire/twain_acquire.h"
#include "io/acquire/twain_modeless.h"
#include "io/acquire/twain_query.h"
#include "io/acquire/twain_transfer.h"
#include "io/component/io_unit.h"
#include "io/scanned_page_compare.h"
#include "platform/base/strings.h"
#include "platform/services/twain/scanner_source.h"
#include "platform/services/twain/source_manager.h"
#include "platform/services/twain/twain_dialogs.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/modal.h"
#include "platform/ui/windows/window.h"
#include "platform/ui/windows/window_enabling.h"
#include "support/sane_reference.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qm::twain_session_test {

using namespace qm::twain;

namespace {

// One call as the seam sees it.
struct TCall
{
    // Empty when a call is addressed to the manager itself and not to a source; the failed-call
    // test tells status requests apart by this.
    std::span<const uint8_t> Destination;
    uint32_t DG;
    uint16_t DAT;
    uint16_t MSG;
    // The call's record as writable bytes: answers decode it with the Read functions and reply by
    // overwriting it in place with the Write functions.
    std::span<uint8_t> Data;
};

// Stands in for the manager's entry: Answer may answer a call itself (or throw); calls it leaves go to our
// manager.
std::function<std::optional<uint16_t>(const TCall&)> gAnswer;

// Has the same parameters as DSM_Entry, so it fits a session's Entry. An empty answer forwards the
// call with its arguments untouched, and an exception from gAnswer passes straight through to the
// calling session, which is how tests make the manager throw.
uint16_t SeamEntry(std::span<uint8_t> Origin, std::span<const uint8_t> Destination, uint32_t DG, uint16_t DAT,
                   uint16_t MSG, std::span<uint8_t> Data)
{
    // Calling an empty std::function would throw, so a null gAnswer has to be checked first; it
    // turns the seam into a plain pass-through.
    if (gAnswer)
        if (const std::optional<uint16_t> rc = gAnswer({Destination, DG, DAT, MSG, Data}))
            return *rc;
    return DSM_Entry(Origin, Destination, DG, DAT, MSG, Data);
}

bool Is(const TCall& C, uint16_t DAT, uint16_t MSG)
{
    return C.DAT == DAT && C.MSG == MSG;
}

// Each test gets its own parameters, log file and scratch folder. The format settings, gAnswer,
// the modal answer, the log name and the manager's installed state are global, so TearDown has to
// put them back by hand, also after a failed assertion.
class TwainSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qm::test::KeepTestBackendLoaded();
        // The log's date and time in known short formats, whatever another test left.
        FormatSettings.ShortDateFormat = "dd/mm/yyyy";
        FormatSettings.ShortTimeFormat = "hh:nn";
        FormatSettings.DateSeparator = '/';
        // These four settings and the stamp pattern in LogLines belong together: changing one
        // without the other fails every test that reads the log.
        FormatSettings.TimeSeparator = ':';
        // The capabilities are read before the log starts, so that the log holds the acquisition only.
        Params.ShowSourceUI = false;
        // This also leaves the proxy window in place for the acquisitions that follow, so their
        // logs do not start from nothing unless the test calls FreeResources first.
        Params.GetFromScanner();
        Params.SetLogFile((Scratch.Path() / "twain.log").string());
    }
    void TearDown() override
    {
        FormatSettings = FSavedFormats;
        // The answers capture locals of the test body by reference, and those are gone by now, so
        // both callbacks are dropped before FreeResources or anything else here could reach them.
        gAnswer = nullptr;
        qm::SetModalAnswer(nullptr);
        cvgTWainLogName.clear();
        Params.FreeResources();
        // Undoes the tests that uninstall the manager, whose setting would otherwise carry over
        // into the next test.
        SetSourceManagerInstalled(true);
        ResetSourceManager();
        qm::scanner::ShutdownScanners();
        TMsg left;
        // Messages and a WM_QUIT left in the queue would be met by the next test's loop, where a
        // quit ends an acquisition before its page.
        while (PeekMessage(left, 0, PM_REMOVE)) {
        }
    }

    // The log's messages, each line checked for its date and time in the short formats, which are taken off.
    std::vector<std::string> LogLines() const
    {
        std::ifstream file(cvgTWainLogName);
        std::vector<std::string> lines;
        // Only the stamp and its separator are taken off. An indented step keeps its two leading
        // spaces, which is why many expected messages begin with two spaces.
        const std::regex stamp(R"(^\d\d/\d\d/\d{4} \d\d:\d\d : )");
        // A log file that does not exist gives an empty list, the same as a log without lines.
        for (std::string line; std::getline(file, line);) {
            // The ASSERT macros need a function returning void, so a bad stamp is reported here
            // and reading goes on.
            EXPECT_TRUE(std::regex_search(line, stamp)) << line;
            lines.push_back(std::regex_replace(line, stamp, ""));
        }
        return lines;
    }
    bool Logged(const std::string& Message) const
    {
        // Compares whole lines, indentation included, so a part of a message does not count as
        // logged.
        const std::vector<std::string> lines = LogLines();
        return std::find(lines.begin(), lines.end(), Message) != lines.end();
    }
    // Empties the file but keeps its name, so that later expectations see only the steps logged
    // from here on.
    void ClearLog() const { std::ofstream(cvgTWainLogName, std::ios::trunc); }

    // Our manager behind the seam from now on.
    void UseSeam()
    {
        // With Library set, the load step reports "already loaded" and leaves Entry alone, so the
        // seam stays in place. After FreeResources the seam has to be set again.
        Params.SharedSession.Library = true;
        Params.SharedSession.Entry = &SeamEntry;
    }

    // Runs one modal acquisition on the shared session. Both pointers may be null, for tests that
    // look only at the result, the log or the recorded codes.
    bool Acquire(TCVBitmap* Bitmap = nullptr, TIOParamsVals* IO = nullptr)
    {
        return CVTW_Acquire(Bitmap, false, {}, Params, IO, nullptr, Params.SharedSession, 0, false);
    }

    // Initialised when the fixture is constructed, before SetUp changes the formats, so it holds
    // the settings to restore.
    const TFormatSettings FSavedFormats = FormatSettings;
    // Declared before Params and therefore destroyed after it, so the folder holding the log
    // outlives the parameters that were given its path.
    qm::test::TScratchFolder Scratch;
    TCVTWainParams Params{nullptr};
};

TEST_F(TwainSession, AModalAcquisitionLogsItsStepsAndGivesTheDevicesDefaultPage)
{
    TCVBitmap page;
    TIOParamsVals io(nullptr);
    ASSERT_TRUE(Acquire(&page, &io));
    qm::test::ExpectEqualsNetpbm(page, qm::test::ScanimagePage(""));
    EXPECT_EQ(io.Width, page.GetWidth());
    EXPECT_EQ(io.Height, page.GetHeight());
    EXPECT_EQ(io.GetDpiX(), 75);
    EXPECT_EQ(io.SamplesPerPixel, 3);

    // Window handles differ from run to run.
    std::ostringstream masked;
    // LogLines has already removed the date and time; with the handle masked too, "hParent=1234"
    // becoming "hParent=#", the rest can be compared byte for byte.
    for (const std::string& line : LogLines())
        masked << std::regex_replace(line, std::regex("hParent=\\d+"), "hParent=#") << '\n';
    std::ifstream golden(qm::test::TestDataDir() + "/twain/modal_acquire.log");
    // Stops here if the golden log cannot be opened, instead of comparing the whole log with an
    // empty text.
    ASSERT_TRUE(golden);
    std::ostringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(masked.str(), expected.str());
}

TEST_F(TwainSession, TheSourceManagerIsLoadedOnceAndAgainAfterTheResourcesAreFreed)
{
    // Not installed: nothing is loaded, and the next acquisition tries again.
    SetSourceManagerInstalled(false);
    // A manager still loaded from SetUp could be reused without noticing that it is no longer
    // installed, so everything is released first.
    Params.FreeResources();
    ClearLog();
    EXPECT_FALSE(Acquire());
    EXPECT_TRUE(Logged("CVTW_LoadSourceManager"));
    EXPECT_FALSE(Logged("  CVTW_LoadSourceManager : Load OK"));
    EXPECT_FALSE(Params.SharedSession.Library);
    EXPECT_NE(Params.SharedSession.Proxy, 0u) << "the proxy window is kept all the same";

    SetSourceManagerInstalled(true);
    ClearLog();
    EXPECT_TRUE(Acquire());
    EXPECT_TRUE(Logged("  CVTW_LoadSourceManager : Load OK"));
    EXPECT_TRUE(Logged("  CreateProxyWindow : already created"));
    ClearLog();
    EXPECT_TRUE(Acquire());
    EXPECT_TRUE(Logged("  CVTW_LoadSourceManager : already loaded"));
    EXPECT_FALSE(Logged("  CVTW_LoadSourceManager : Load OK"));
    EXPECT_TRUE(Params.SharedSession.Library);

    // Copied before the release, because the check afterwards needs the old handle.
    const HWND proxy = Params.SharedSession.Proxy;
    ClearLog();
    Params.FreeResources();
    EXPECT_FALSE(IsWindow(proxy));
    // Comparing the full list also fixes the order: the proxy window goes first, then the manager,
    // and nothing else is logged.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"DestroyProxyWindow", "  DestroyProxyWindow : destroyed",
                                        "CVTW_UnloadSourceManager", "  CVTW_UnloadSourceManager : Unload OK"}));
    ClearLog();
    Params.FreeResources();
    EXPECT_TRUE(LogLines().empty()) << "nothing kept: nothing to do";
    EXPECT_TRUE(Acquire());
    EXPECT_TRUE(Logged("  CVTW_LoadSourceManager : Load OK"));
    EXPECT_TRUE(Logged("  CreateProxyWindow : created"));
}

// No FreeResources call here: leaving the inner scope must be enough, through the destructor. The
// handle is declared outside that scope so that it can still be tested afterwards.
TEST_F(TwainSession, ParametersFreedTakeTheirProxyWindowWithThem)
{
    HWND proxy = 0;
    {
        TCVTWainParams own(nullptr);
        own.FillSourceListData();
        proxy = own.SharedSession.Proxy;
        ASSERT_TRUE(IsWindow(proxy)) << "the source list's session keeps the proxy for the next one";
    }
    EXPECT_FALSE(IsWindow(proxy));
}

TEST_F(TwainSession, TheUserInterfaceRecordAndAMissingSourceFallingBackToTheDefault)
{
    // The selection is made while both devices are still listed; only after it does the seam hide
    // the second one, so the acquisition looks for a source that is gone.
    ASSERT_TRUE(Params.SelectSourceByName("test:1")) << Params.GetSourceCount() << " " << Params.GetSourceName(0);
    ASSERT_EQ(Params.GetSelectedSource(), 1);
    UseSeam();
    std::vector<TUserInterface> enabled;
    std::optional<TIdentity> opened;
    gAnswer = [&](const TCall& C) -> std::optional<uint16_t> {
        // The second device is no longer installed.
        if (Is(C, DAT_IDENTITY, MSG_GETNEXT))
            return TWRC_ENDOFLIST;
        // This answer only watches: it notes the identity asked for and the record for enabling,
        // then returns nullopt so that our manager does the real work.
        if (Is(C, DAT_IDENTITY, MSG_OPENDS))
            opened = ReadIdentity(C.Data);
        if (Is(C, DAT_USERINTERFACE, MSG_ENABLEDS))
            enabled.push_back(*ReadUserInterface(C.Data));
        return std::nullopt;
    };
    ClearLog();
    EXPECT_TRUE(Acquire());
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->Id, 0u);
    EXPECT_EQ(opened->ProductName, "") << "the default source";
    ASSERT_EQ(enabled.size(), 1u);
    EXPECT_EQ(enabled[0].ShowUI, 0);
    // ModalUI is a 16-bit field, so the -1 shown in the log line reads back as 0xFFFF.
    EXPECT_EQ(enabled[0].ModalUI, 0xFFFF);
    EXPECT_EQ(enabled[0].hParent, Params.SharedSession.Proxy);
    EXPECT_TRUE(
        Logged("  CVTW_EnableSource : ShowUI=0 hParent=" + std::to_string(Params.SharedSession.Proxy) + " ModalUI=-1"));

    // A modeless session enables without a modal dialog, over its own window.
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->Show();
    TCVTWainSession* s = CVTWAINAcquireOpen({}, {}, Params, Params.SharedSession, nullptr, form.get(), false, nullptr);
    ASSERT_NE(s, nullptr);
    // The modeless session was given the same shared session and so went through the seam too,
    // adding the second record. The assertion guards the index below.
    ASSERT_EQ(enabled.size(), 2u);
    EXPECT_EQ(enabled[1].ModalUI, 0);
    EXPECT_EQ(enabled[1].hParent, s->ProxyHandle);
    CVTWAINAcquireClose(s);
    // The close function takes the pointer by reference and clears it.
    EXPECT_EQ(s, nullptr);
}

TEST_F(TwainSession, CancellingTheSourcesDialogEndsTheAcquisitionWithoutAPage)
{
    // SetUp turns the source's dialog off, and without it there would be nothing to cancel.
    Params.ShowSourceUI = true;
    qm::SetModalAnswer([](TObject&) { return mrCancel; });
    TCVBitmap page;
    EXPECT_FALSE(Acquire(&page));
    // The cancel reaches the session as a close request handled in its message hook, not as a
    // failed call, so the acquisition ends in order and only its result is false.
    EXPECT_TRUE(Logged("  CVTW_MessageHook : processed MSG_CLOSEDSREQ"));
    EXPECT_TRUE(Logged("  CVTW_Acquire : end"));
    EXPECT_EQ(page.GetWidth(), 0);
}

TEST_F(TwainSession, TheWindowsComeBackOnEveryWayOut)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->Show();
    UseSeam();
    struct TCase
    {
        const char* Name;
        TModalResult Dialog;
        // Null leaves all calls to our manager; the case is then decided by the dialog's answer
        // alone.
        std::function<std::optional<uint16_t>(const TCall&)> Answer;
        bool Result;
    };
    const TCase cases[] = {
        {"a page", mrOk, nullptr, true},
        {"the dialog cancelled", mrCancel, nullptr, false},
        {"enabling refused", mrOk,
         [](const TCall& C) -> std::optional<uint16_t> {
             if (Is(C, DAT_USERINTERFACE, MSG_ENABLEDS))
                 return TWRC_FAILURE;
             return std::nullopt;
         },
         false},
        {"enabling answered with an unknown code", mrOk,
         [](const TCall& C) -> std::optional<uint16_t> {
             if (Is(C, DAT_USERINTERFACE, MSG_ENABLEDS))
                 return 99;
             return std::nullopt;
         },
         false},
        {"the manager throwing in the loop", mrOk,
         [](const TCall& C) -> std::optional<uint16_t> {
             // Tests the data type only, so whichever message first concerns the image info
             // throws. By then the source is enabled and the windows are disabled.
             if (C.DAT == DAT_IMAGEINFO)
                 throw std::runtime_error("device gone");
             return std::nullopt;
         },
         false},
    };
    Params.ShowSourceUI = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with the form active, since the previous case and the seam's own
        // SetActiveWindow both touch the active window.
        SetActiveWindow(form->GetHandle());
        // Starts as false, so a case that never got as far as enabling the source fails the check
        // below.
        bool disabledMeanwhile = false;
        gAnswer = [&](const TCall& C) -> std::optional<uint16_t> {
            if (Is(C, DAT_USERINTERFACE, MSG_ENABLEDS)) {
                // The state is read before the case's own answer runs, so the cases that refuse
                // enabling are covered as well. Both the form's property and its window must be
                // disabled.
                disabledMeanwhile = !form->GetEnabled() && !IsWindowEnabled(form->GetHandle());
                // As the source's dialog would: the window active before has to be made so again.
                SetActiveWindow(Params.SharedSession.Proxy);
            }
            return c.Answer ? c.Answer(C) : std::nullopt;
        };
        qm::SetModalAnswer([&](TObject&) { return c.Dialog; });
        bool result = false;
        EXPECT_NO_THROW(result = Acquire());
        EXPECT_EQ(result, c.Result);
        EXPECT_TRUE(disabledMeanwhile);
        EXPECT_TRUE(form->GetEnabled());
        EXPECT_EQ(GetActiveWindow(), form->GetHandle());
        // The proxy window must be usable again too, since it is kept for the next acquisition.
        EXPECT_TRUE(IsWindowEnabled(Params.SharedSession.Proxy));
    }
}

TEST_F(TwainSession, AFailedCallRecordsItsCodeAndTheConditionTheManagerReports)
{
    UseSeam();
    // Opening the source fails, after which the session asks the manager for its status. The
    // condition written there selects the text, while the code recorded is that of the failed
    // call.
    gAnswer = [](const TCall& C) -> std::optional<uint16_t> {
        if (Is(C, DAT_IDENTITY, MSG_OPENDS))
            return TWRC_FAILURE;
        if (Is(C, DAT_STATUS, MSG_GET) && C.Destination.empty()) {
            WriteStatus(TWCC_NODS, C.Data);
            return TWRC_SUCCESS;
        }
        return std::nullopt;
    };
    ClearLog();
    EXPECT_FALSE(Acquire());
    EXPECT_EQ(Params.LastResultCode, TWRC_FAILURE);
    EXPECT_EQ(Params.LastResultText, "Source Manager unable to find the specified Source.");
    EXPECT_TRUE(Logged("CVTW_Mgr : Source Manager unable to find the specified Source."));
    EXPECT_TRUE(Logged("  CVTW_OpenSource : FAILED!"));
    // Unwound: the manager closed again, the library and the window kept.
    EXPECT_TRUE(Logged("  CVTW_CloseSourceManager : Ok"));
    EXPECT_TRUE(Params.SharedSession.Library);
    EXPECT_TRUE(IsWindow(Params.SharedSession.Proxy));
}

TEST_F(TwainSession, AManagerThatThrowsOrAnswersNonsenseEndsEverythingWithoutAHang)
{
    UseSeam();
    // Every call throws: nothing opens, nothing leaves.
    gAnswer = [](const TCall&) -> std::optional<uint16_t> { throw std::runtime_error("broken manager"); };
    EXPECT_NO_THROW(EXPECT_FALSE(Acquire()));
    // The status request throws as well, so no condition is to be had; the exception counts as a
    // plain failure with a fixed text.
    EXPECT_EQ(Params.LastResultCode, TWRC_FAILURE);
    EXPECT_EQ(Params.LastResultText, "Status not available");

    // A walk that never ends its list, one that fails at once, and unknown codes.
    struct TCase
    {
        const char* Name;
        uint16_t GetNext;
    };
    // MSG_GETFIRST succeeds in all three cases, so at least one source is listed. With
    // TWRC_SUCCESS for each MSG_GETNEXT the manager never ends the walk, and the upper bound
    // checks that the session does so itself.
    for (const TCase& c : {TCase{"always another source", TWRC_SUCCESS}, TCase{"always failing", TWRC_FAILURE},
                           TCase{"an unknown code", 99}}) {
        SCOPED_TRACE(c.Name);
        gAnswer = [&](const TCall& C) -> std::optional<uint16_t> {
            if (Is(C, DAT_IDENTITY, MSG_GETNEXT) || Is(C, DAT_IDENTITY, MSG_GETFIRST)) {
                TIdentity id;
                id.ProductName = "looping";
                WriteIdentity(id, C.Data);
                return C.MSG == MSG_GETFIRST ? TWRC_SUCCESS : c.GetNext;
            }
            return std::nullopt;
        };
        std::vector<TCVTWainIdentity> list;
        CVTW_GetSourceList(list, Params.SharedSession, 0);
        EXPECT_GE(list.size(), 1u);
        EXPECT_LE(list.size(), 1024u);
    }
    gAnswer = [](const TCall& C) -> std::optional<uint16_t> {
        // Opening the manager is the first step to get the unknown code; 99 must come back
        // unchanged in both the code and the text.
        if (Is(C, DAT_PARENT, MSG_OPENDSM))
            return 99;
        return std::nullopt;
    };
    EXPECT_FALSE(Acquire());
    EXPECT_EQ(Params.LastResultCode, 99);
    EXPECT_EQ(Params.LastResultText, "Unknown return code 99");
}

TEST_F(TwainSession, QuerySessionsLogTheirStepsAndKeepTheManagerAndTheWindow)
{
    // Releases the window from SetUp, so that the log below shows it being created.
    Params.FreeResources();
    UseSeam();
    // A listed identity without a name is left out.
    int32_t walked = 0;
    // The walk gives "source 0", then an empty name, then "source 2"; walked is then 3 and the
    // next MSG_GETNEXT gets TWRC_ENDOFLIST. Two entries remain after the nameless one is dropped.
    // Resetting at MSG_GETFIRST lets a second walk start over.
    gAnswer = [&](const TCall& C) -> std::optional<uint16_t> {
        if (Is(C, DAT_IDENTITY, MSG_GETFIRST))
            walked = 0;
        if (C.DAT == DAT_IDENTITY && (C.MSG == MSG_GETFIRST || C.MSG == MSG_GETNEXT) && walked < 3) {
            TIdentity id;
            id.ProductName = walked == 1 ? "" : "source " + std::to_string(walked);
            ++walked;
            WriteIdentity(id, C.Data);
            return TWRC_SUCCESS;
        }
        return C.DAT == DAT_IDENTITY && C.MSG == MSG_GETNEXT ? std::optional<uint16_t>(TWRC_ENDOFLIST) : std::nullopt;
    };
    ClearLog();
    std::vector<TCVTWainIdentity> list;
    CVTW_GetSourceList(list, Params.SharedSession, 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(ReadIdentity(list[0])->ProductName, "source 0");
    EXPECT_EQ(ReadIdentity(list[1])->ProductName, "source 2");
    const std::vector<std::string> steps = {"CreateProxyWindow",
                                            "  CreateProxyWindow : created",
                                            "CVTW_LoadSourceManager",
                                            "  CVTW_LoadSourceManager : already loaded",
                                            "CVTW_OpenSourceManager",
                                            "  CVTW_OpenSourceManager : Ok",
                                            "CVTW_CloseSourceManager",
                                            "CVTW_EmptyMessageQueue",
                                            "  CVTW_EmptyMessageQueue : end",
                                            "  CVTW_CloseSourceManager : Ok",
                                            "CVTW_UnloadSourceManager",
                                            "  CVTW_UnloadSourceManager not Unloaded, for future uses",
                                            "DestroyProxyWindow",
                                            "  DestroyProxyWindow : not destroyed, for future uses"};
    // The manager is opened and closed within the query, while the library and the window stay for
    // the next session, as the last steps say.
    EXPECT_EQ(LogLines(), steps);
    EXPECT_TRUE(Params.SharedSession.Library);
    EXPECT_TRUE(IsWindow(Params.SharedSession.Proxy));

    // The default source, and the user's choice (cancelled: empty and false).
    gAnswer = nullptr;
    EXPECT_EQ(CVTW_GetDefaultSource(Params.SharedSession, 0), "test:0");
    // A value set beforehand shows that cancelling empties the string and does not merely leave it
    // alone.
    std::string chosen = "before";
    qm::SetModalAnswer([](TObject&) { return mrCancel; });
    EXPECT_FALSE(CVTW_SelectImageSource(chosen, Params.SharedSession, 0));
    EXPECT_EQ(chosen, "");
    // A manager that leaves an identity behind when the user cancels gives no name all the same.
    UseSeam();
    gAnswer = [](const TCall& C) -> std::optional<uint16_t> {
        if (!Is(C, DAT_IDENTITY, MSG_USERSELECT))
            return std::nullopt;
        TIdentity id;
        id.ProductName = "left behind";
        WriteIdentity(id, C.Data);
        return TWRC_CANCEL;
    };
    chosen = "before";
    EXPECT_FALSE(CVTW_SelectImageSource(chosen, Params.SharedSession, 0));
    EXPECT_EQ(chosen, "");
    gAnswer = nullptr;
    // The cast is to a reference, so any other dialog would throw here. Index 1 is the second
    // device, hence "test:1" below.
    qm::SetModalAnswer([](TObject& W) {
        dynamic_cast<TTwainSelectSourceDialog&>(W).Chosen = 1;
        return mrOk;
    });
    EXPECT_TRUE(CVTW_SelectImageSource(chosen, Params.SharedSession, 0));
    EXPECT_EQ(chosen, "test:1");
}

TEST_F(TwainSession, QuitMessagesAreLeftForTheirLoopWhileDrainingButEndTheModalLoop)
{
    // A session that has opened nothing is enough, as draining concerns only the message queue.
    TCVTWainSession s;
    TComponentPtr<TWinControl> window = MakeComponent<TWinControl>(nullptr);
    const HWND h = window->GetHandle();
    // The queue holds message 1, the quit and message 2. Draining removes message 1, meets the
    // quit, posts it again and stops, so message 2 is still there and comes out before the quit.
    PostMessage(h, WM_USER, 1, 0);
    PostQuitMessage(7);
    PostMessage(h, WM_USER, 2, 0);
    s.CVTW_EmptyMessageQueue();
    TMsg msg;
    ASSERT_TRUE(PeekMessage(msg, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u) << "draining ends at the quit";
    ASSERT_TRUE(PeekMessage(msg, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u) << "posted again with its code";

    // The loop of an acquisition ends at a quit, which is its own to take: no page, nothing left queued. (The
    // proxy window is kept from the capability reading, so nothing handles the queue before the loop.)
    PostQuitMessage(3);
    ClearLog();
    EXPECT_FALSE(Acquire());
    EXPECT_TRUE(Logged("CVTW_ModalEventLoop : end"));
    EXPECT_FALSE(Logged("CVTW_XferReady"));
    // Other messages may remain; only a quit would be wrong, because it would end the next loop as
    // well.
    while (PeekMessage(msg, 0, PM_REMOVE))
        EXPECT_NE(msg.message, WM_QUIT);
}

// The session is set up by hand in the middle of a transfer: state 5 means the source is enabled,
// and Busy says that a transfer is running. The hook must then take the event without starting
// another.
TEST_F(TwainSession, AReadyEventDuringATransferStartsNoSecondOne)
{
    UseSeam();
    TCVTWainSession s;
    // UseSeam changes only the shared session, so this separate one needs its own entry.
    s.Entry = &SeamEntry;
    s.XferReady = &CVTW_XferReady;
    s.State = 5;
    s.Busy = true;
    s.Modal = true;
    int32_t transfers = 0;
    gAnswer = [&](const TCall& C) -> std::optional<uint16_t> {
        if (Is(C, DAT_EVENT, MSG_PROCESSEVENT)) {
            // Keeps the event pointer it was given and fills in only the message. TWRC_DSEVENT
            // then tells the hook that the event belongs to the source.
            WriteEvent({ReadEvent(C.Data)->pEvent, MSG_XFERREADY}, C.Data);
            return TWRC_DSEVENT;
        }
        // A transfer works through DG_IMAGE calls, so a single one counted here would show that a
        // second transfer had begun.
        if (C.DG == DG_IMAGE)
            ++transfers;
        return TWRC_FAILURE;
    };
    ClearLog();
    EXPECT_TRUE(s.CVTW_MessageHook(TMsg{1, kSourceEventMessage, 0, MSG_XFERREADY})) << "still the source's event";
    EXPECT_EQ(transfers, 0);
    EXPECT_EQ(s.State, 5);
    // MSG_XFERREADY is 0x0101, the value in the third line. The log goes straight on to the end,
    // with no transfer step between.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"CVTW_MessageHook", "CVTW_MessageHook : state>=5",
                                                    "CVTW_MessageHook : event.msg=$0101", "CVTW_MessageHook : end"}));
}

TEST_F(TwainSession, AModelessAcquisitionDeliversPagesInTheApplicationsLoopAndEndsAtTheCloseRequest)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->Show();
    std::vector<std::unique_ptr<TCVBitmap>> pages;
    int32_t closed = 0;
    TIOParamsVals io(nullptr);
    TCVTWainSession* s = CVTWAINAcquireOpen([&] { ++closed; },
                                            [&](TCVBitmap& Page, TIOParamsVals*&) {
                                                pages.push_back(std::make_unique<TCVBitmap>());
                                                // The callback is lent the page by reference, so the
                                                // test copies it into a bitmap of its own to compare
                                                // later.
                                                pages.back()->Assign(&Page);
                                            },
                                            Params, Params.SharedSession, &io, form.get(), false, nullptr);
    ASSERT_NE(s, nullptr);
    // Taken while the session is open, because s is not to be used once the close request has been
    // handled.
    const HWND proxy = s->ProxyHandle;
    EXPECT_TRUE(Logged("CVTWAINAcquireOpen : result=  " + std::to_string(reinterpret_cast<uintptr_t>(s))));
    EXPECT_TRUE(pages.empty()) << "pages come only through the application's loop";
    // The source's ready event is queued already; handling it transfers the page at once.
    Application()->ProcessMessages();
    ASSERT_EQ(pages.size(), 1u);
    qm::test::ExpectEqualsNetpbm(*pages[0], qm::test::ScanimagePage(""));
    EXPECT_EQ(io.Width, pages[0]->GetWidth()) << "filled after the page";
    EXPECT_EQ(closed, 0);

    // The source asks to be closed, as its dialog's close button would.
    PostMessage(proxy, kSourceEventMessage, ReadIdentity(s->SourceIdentity)->Id, MSG_CLOSEDSREQ);
    Application()->ProcessMessages();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(IsWindow(proxy));
    EXPECT_TRUE(form->GetEnabled());
    EXPECT_FALSE(Params.SharedSession.Library) << "a modeless session unloads the manager";
    EXPECT_TRUE(Logged("  CVTW_MessageHook : processed MSG_CLOSEDSREQ"));
    EXPECT_TRUE(Logged("_CVTWAINAcquireClose : end"));

    // Failing to open closes at once, and the callback says so.
    SetSourceManagerInstalled(false);
    // The session above unloaded the manager, so this one has to load it and fails. The close
    // callback still runs, taking the count from 1 to 2 although no session was returned.
    EXPECT_EQ(
        CVTWAINAcquireOpen([&] { ++closed; }, {}, Params, Params.SharedSession, nullptr, form.get(), false, nullptr),
        nullptr);
    EXPECT_EQ(closed, 2);
}

TEST_F(TwainSession, AModelessSessionClosedFromItsPageCallbackEndsOnceThePageIsHandled)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->Show();
    int32_t pages = 0;
    int32_t closed = 0;
    // Declared before the call so that the callback can capture it by reference. Pages come only
    // through the loop, so s is already assigned when the callback uses it.
    TCVTWainSession* s = nullptr;
    s = CVTWAINAcquireOpen([&] { ++closed; },
                           [&](TCVBitmap&, TIOParamsVals*&) {
                               ++pages;
                               // Closing from within the transfer only asks for the end: the
                               // session is still on the call stack, so it may not be destroyed,
                               // nor the close callback run, until the page callback has returned.
                               CVTWAINAcquireClose(s);
                               EXPECT_EQ(closed, 0) << "the transfer still runs";
                           },
                           Params, Params.SharedSession, nullptr, form.get(), false, nullptr);
    ASSERT_NE(s, nullptr);
    const HWND proxy = s->ProxyHandle;
    Application()->ProcessMessages();
    // A second round gives the postponed close its turn in case it is still queued after the
    // first.
    Application()->ProcessMessages();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(IsWindow(proxy));
    EXPECT_TRUE(form->GetEnabled());
}

TEST_F(TwainSession, ParametersDestroyedUnderAnOpenModelessSessionCloseItFirst)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->Show();
    int32_t closed = 0;
    HWND proxy = 0;
    {
        // Uses parameters of its own, as the fixture's would live past the checks; the end of this
        // scope destroys them with the session still open.
        TCVTWainParams own(nullptr);
        own.ShowSourceUI = false;
        TCVTWainSession* s =
            CVTWAINAcquireOpen([&] { ++closed; }, {}, own, own.SharedSession, nullptr, form.get(), false, nullptr);
        ASSERT_NE(s, nullptr);
        proxy = s->ProxyHandle;
        // The shared session refers to the open modeless one through its proxy object, a link from
        // the parameters to the session that must be closed before they go.
        EXPECT_EQ(own.SharedSession.Modeless, s->ProxyObject);
    }
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(IsWindow(proxy));
    EXPECT_TRUE(form->GetEnabled());
    // Nothing of the session is left to run in the loop.
    Application()->ProcessMessages();
    // Still 1: a message left over from the session would have run the callback twice or reached
    // an object already destroyed.
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace qm::twain_session_test
