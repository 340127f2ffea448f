// The exports' sequence rules, results and messages, on the scripted kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "riplib/api/kelv_hooks.h"
#include "riplib/api/kelv_option_table.h"
#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/pdfsecurity/pdf_credentials.h"
#include "tests/riplib/api/KelvTestHost.h"
#include "tests/support/ScopedEnv.h"

using kelv_test::Library;

namespace {

struct Step {
    const char* call;
    std::function<int()> run;
    int result;
    const char* out;  // what the out callback got during the call
};

// The steps share one library state, so their order is part of the test. The out text is cleared
// before each step, and a failed expectation does not stop the later ones.
void run_steps(kelv_test::Host& host, const std::vector<Step>& steps) {
    for (const auto& step : steps) {
        SCOPED_TRACE(step.call);
        host.out.clear();
        EXPECT_EQ(step.run(), step.result);
        EXPECT_EQ(host.out, step.out);
    }
}

int dummy_open_slot(int, void*) { return 0; }
// These only fill slots: the test that passes them looks at whether the output is enabled and does
// not run it.
int dummy_stream(QBXopt_db*, void*) { return 0; }
int dummy_band(uint8_t**, int, int, int, int, void*) { return 0; }
int dummy_close(void*) { return 0; }

TEST(KelvSequence, ExportCallsInOrderWithResultsAndMessages) {
    Library lib;
    kelv_config record = Library::BandRecord();
    kelv_config changed = record;
    changed.color = KELV_COLOR_GRAY;
    QBXopt_db* db = qbxopt_initialize(kelv_option_table, 0);
    // Result 1 answers a call that needs a running library when there is none; 2 answers a call
    // that comes at the wrong time or with a null argument. The state is tested before the
    // argument: configure with null gives 1 before start-up and 2 after it. After finish
    // kelv_configure is accepted, while kelv_input is refused.
    const std::vector<Step> steps = {
        // No out callback yet: the sequence message is skipped, not sent through null.
        {"input before start-up", [] { return kelv_input("x", 1); }, 1, ""},
        {"startup before callbacks", [&] { return kelv_startup(&record); }, 2, ""},
        {"callbacks", [&] { return lib.host.Register(); }, 0, ""},
        {"input before start-up", [] { return kelv_input("x", 1); }, 1, "[kelv::input] Illegal API call sequence.\n"},
        {"finish before start-up", [] { return kelv_finish(); }, 1, "[kelv::finish] Illegal API call sequence.\n"},
        {"configure before start-up", [&] { return kelv_configure(&record); }, 1,
         "[kelv::configure] Illegal API call sequence.\n"},
        {"configure with null before start-up", [] { return kelv_configure(nullptr); }, 1,
         "[kelv::configure] Illegal API call sequence.\n"},
        {"callbacks without out",
         [] { return kelv_callbacks(nullptr, kelv_test::Host::Err, nullptr, nullptr, nullptr); }, 2,
         "[kelv::callbacks] Illegal API call sequence.\n"},
        {"callbacks without err",
         [] { return kelv_callbacks(kelv_test::Host::Out, nullptr, nullptr, nullptr, nullptr); }, 2,
         "[kelv::callbacks] Illegal API call sequence.\n"},
        {"startup with null", [] { return kelv_startup(nullptr); }, 2, "[kelv::startup] Illegal API call sequence.\n"},
        {"startup", [&] { return kelv_startup(&record); }, 0, ""},
        {"second startup", [&] { return kelv_startup(&record); }, 2, "[kelv::startup] Illegal API call sequence.\n"},
        {"startup_qbxopt after startup", [&] { return kelv_startup_qbxopt(db); }, 2,
         "[kelv::startup_qbxopt] Illegal API call sequence.\n"},
        {"configure with null", [] { return kelv_configure(nullptr); }, 2,
         "[kelv::configure] Illegal API call sequence.\n"},
        {"configure", [&] { return kelv_configure(&changed); }, 0, ""},
        {"input", [] { return kelv_input("data", 4); }, 0, ""},
        {"end of job", [] { return kelv_input(nullptr, 0); }, 0, ""},
        {"callbacks again", [&] { return lib.host.Register(); }, 0, ""},
        {"finish", [] { return kelv_finish(); }, 0, ""},
        {"second finish", [] { return kelv_finish(); }, 1, "[kelv::finish] Illegal API call sequence.\n"},
        {"callbacks after finish", [&] { return lib.host.Register(); }, 2,
         "[kelv::callbacks] Illegal API call sequence.\n"},
        {"input after finish", [] { return kelv_input("x", 1); }, 1, "[kelv::input] Illegal API call sequence.\n"},
        {"configure after finish", [&] { return kelv_configure(&changed); }, 0, ""},
        {"raster callbacks after finish",
         [] {
             // Setting these slots is not bound to the sequence, so it succeeds even after finish.
             return kelv_set_raster_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
         },
         0, ""},
    };
    run_steps(lib.host, steps);
    // Refused calls leave no trace here. The empty input: comes from start-up, which feeds the
    // interpreter once before the host's data, and the second finish adds no second shutdown.
    EXPECT_EQ(lib.kit.calls,
              (std::vector<std::string>{"mem_init", "start", "input:", "input:data", "end_job", "shutdown:0,1"}));
    EXPECT_EQ(kelv_state().config.color, KELV_COLOR_GRAY);  // the configured record is the live one
    EXPECT_EQ(lib.host.statuses, (std::vector<int>{0, 1, 8}));
    qbxopt_free(db);
}

TEST(KelvSequence, StartupFailuresAndTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(fake_kit::Script&)> script;
        int result;
        const char* out;
        int input_after;  // result of kelv_input afterwards
    };
    // The rows fail at successive stages of start-up: memory, the interpreter's start, then the
    // init file. A start that fails and a panic in the init file both give 4.
    const Case cases[] = {
        {"memory", [](fake_kit::Script& s) { s.mem_init = [](size_t, size_t) { return -1; }; }, 3,
         "[kelv::startup] Error initializing RIP memory subsystem.\n", 1},
        {"no interpreter", [](fake_kit::Script& s) { s.start = [](const std::string&) { return -1; }; }, 4,
         "[kelv::startup] RIP panic during startup. Possible missing library files?\n", 1},
        {"panic in the init file",
         [](fake_kit::Script& s) {
             // The script returns 0, so the result 4 comes from the panic itself and not from the
             // input call's return value.
             s.input = [](const std::string&) {
                 kit_panic("init.ps missing\n");
                 return 0;
             };
         },
         4, "[kelv::startup] RIP panic during startup. Possible missing library files?\n", 1},
        {"flush in the init file",
         [](fake_kit::Script& s) {
             // The script returns 0 here too; the status alone turns start-up's result into 5. The
             // flushed job stays open, so the input that follows gets 5 as well.
             s.input = [](const std::string&) {
                 kit_status(KIT_STATUS_FLUSHED);
                 return 0;
             };
         },
         5, "[kelv::startup] RIP flushed during startup. Possible error in library files?\n", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Library lib;
        c.script(lib.kit.script);
        kelv_config record = Library::BandRecord();
        ASSERT_EQ(lib.host.Register(), 0);
        EXPECT_EQ(kelv_startup(&record), c.result);
        EXPECT_EQ(lib.host.TakeOut(), c.out);
        // After a panic input answers 1 although finish answers 0: the library takes no more data
        // but can still be finished.
        EXPECT_EQ(kelv_input("x", 1), c.input_after);
        EXPECT_EQ(kelv_finish(), c.result == 3 ? 1 : 0);  // not started after a memory failure
    }
}

TEST(KelvSequence, PanicTextGoesToErr) {
    Library lib;
    lib.kit.script.input = [](const std::string&) {
        kit_panic("Virtual memory is too fragmented to initialise Jaws memory");
        return 0;
    };
    kelv_config record = Library::BandRecord();
    lib.host.Register();
    EXPECT_EQ(kelv_startup(&record), 4);
    // err gets the kit's own text unchanged; the [kelv::startup] line for result 4 goes to out.
    EXPECT_EQ(lib.host.err, "Virtual memory is too fragmented to initialise Jaws memory");
}

TEST(KelvSequence, FlushDuringInputRepeatsUntilTheJobIsEnded) {
    Library lib;
    lib.kit.script.input = [](const std::string& data) {
        // Only the text bad raises a flush. When good gets 5 in the second step, that is the
        // remembered state of the job.
        if (data == "bad") kit_status(KIT_STATUS_FLUSHED);
        return 0;
    };
    kelv_config record = Library::BandRecord();
    lib.host.Register();
    ASSERT_EQ(kelv_startup(&record), 0);
    const char* flushed = "[kelv::input] RIP flushed during interpretation. Possible error in input file.\n";
    const std::vector<Step> steps = {
        {"bad input", [] { return kelv_input("bad", 3); }, 5, flushed},
        {"good input of the flushed job", [] { return kelv_input("good", 4); }, 5, flushed},
        {"end of job", [] { return kelv_input(nullptr, 0); }, 0, ""},
        {"next job", [] { return kelv_input("good", 4); }, 0, ""},
    };
    run_steps(lib.host, steps);
    // The flushed job's later input never reached the interpreter.
    EXPECT_EQ(std::count(lib.kit.calls.begin(), lib.kit.calls.end(), "input:good"), 1);
}

TEST(KelvSequence, PollCounters) {
    Library lib;
    lib.host.Register();
    // Calls the hook the given number of times and returns the numbers, counted from 1, of the
    // calls that reached the host. The lists hold while the calls follow each other quickly; a
    // pause of 50 ms would add a poll, as the next test shows.
    auto polls = [&](void (*hook)(), int calls) {
        std::vector<int> sent;
        for (int i = 1; i <= calls; ++i) {
            lib.host.statuses.clear();
            hook();
            if (!lib.host.statuses.empty()) sent.push_back(i);
        }
        return sent;
    };
    // poll100: the first call and every hundredth after it.
    EXPECT_EQ(polls(kelv_poll100_hook, 201), (std::vector<int>{1, 101, 201}));
    // poll10: nine calls in ten; the fiftieth sends nothing, the forty-ninth does.
    std::vector<int> sent = polls(kelv_poll10_hook, 50);
    // Calls 10, 20, 30, 40 and 50 are silent, which leaves 45 of 50.
    EXPECT_EQ(sent.size(), 45u);
    EXPECT_EQ(sent.back(), 49);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 10), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 11), 1);
}

// Off the counts, a poll asks the host once 50 ms have passed since it last did.
TEST(KelvSequence, PollsAskTheHostAfterFiftyMilliseconds) {
    Library lib;
    lib.host.Register();
    for (void (*hook)() : {kelv_poll100_hook, kelv_poll10_hook}) {
        // Call 10 is silent by count for both hooks: poll100 speaks at 1 and 101, and poll10 skips
        // each tenth. A status after the sleep can then only come from the time rule.
        for (int i = 0; i < 9; ++i) hook();  // the next call is off the counts
        lib.host.statuses.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        hook();
        EXPECT_EQ(lib.host.statuses, std::vector<int>{3});
    }
}

// A non-zero reply to a poll has two effects: the interpreter is interrupted, and out text is
// dropped for the rest of that job.
TEST(KelvSequence, PollReplyInterruptsAndMutesOutTextUntilTheJobEnds) {
    Library lib;
    lib.kit.script.input = [](const std::string& data) {
        // Polls from inside the running input, so the text written right after it is already
        // muted.
        if (data == "poll") kelv_poll100_hook();
        kit_out("text\n", 5);
        return 0;
    };
    kelv_config record = Library::BandRecord();
    lib.host.Register();
    ASSERT_EQ(kelv_startup(&record), 0);
    lib.host.out.clear();
    lib.host.poll_reply = 1;
    EXPECT_EQ(kelv_input("poll", 4), 0);
    EXPECT_EQ(lib.kit.calls.back(), "interrupt:58");
    EXPECT_EQ(lib.host.out, "");  // muted from the poll on
    // The host stops asking for an abort, yet the next two inputs stay silent; the mute ends with
    // the job, not with the reply.
    lib.host.poll_reply = 0;
    EXPECT_EQ(kelv_input("more", 4), 0);
    EXPECT_EQ(kelv_input("x", 1), 0);
    EXPECT_EQ(lib.host.out, "");
    EXPECT_EQ(kelv_input(nullptr, 0), 0);
    EXPECT_EQ(kelv_input("again", 5), 0);
    EXPECT_EQ(lib.host.out, "text\n");
    kit_err("error\n", 6);  // err text is never muted
    EXPECT_EQ(lib.host.err, "error\n");
}

// The reply is handed back to the caller and sets abort, but unlike the poll reply above it does
// not interrupt the interpreter.
TEST(KelvSequence, NonZeroReplyToOtherStatusOnlyAborts) {
    Library lib;
    lib.host.Register();
    lib.host.status_reply = 1;
    EXPECT_EQ(kelv_status_hook(200), 1);
    EXPECT_TRUE(kelv_state().abort);
    EXPECT_EQ(std::count(lib.kit.calls.begin(), lib.kit.calls.end(), "interrupt:58"), 0);
}

TEST(KelvSequence, MemoryVariables) {
    struct Case {
        const char* variable;
        std::optional<std::string> value;
        size_t pages;
    };
    // A value below the minimum or one that is no number gives the default, not the minimum:
    // 29999, -5 and abc all give 150000 pages, while 30000 is taken. The twenty-digit value is cut
    // to 2^24 pages. The band variable has a minimum of 5000 and a default of 65536.
    const Case cases[] = {
        {"OSTRELPSMALLOCPGS", std::nullopt, 150000}, {"OSTRELPSMALLOCPGS", "29999", 150000},
        {"OSTRELPSMALLOCPGS", "30000", 30000},       {"OSTRELPSMALLOCPGS", "abc", 150000},
        {"OSTRELPSMALLOCPGS", "-5", 150000},         {"OSTRELPSMALLOCPGS", "99999999999999999999", size_t(1) << 24},
        {"OSTRELPSMALLOCPGS", "2000000", 2000000},   {"OSTRELPSBANDPGS", std::nullopt, 65536},
        {"OSTRELPSBANDPGS", "4999", 65536},          {"OSTRELPSBANDPGS", "5000", 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value.value_or("(unset)"));
        tess_test::ScopedEnv env(c.variable, c.value);
        size_t main = 0, band = 0, third = 0, fourth = 0;
        kelv_memsize_hook(&main, &band, &third, &fourth);
        // The hook reports bytes and the table holds pages of 4096: 30000 pages are 122880000
        // bytes. Only the size that the row's variable controls is compared.
        EXPECT_EQ(std::string(c.variable) == "OSTRELPSBANDPGS" ? band : main, c.pages * 4096);
        EXPECT_EQ(third, 0x1000000u);
        EXPECT_EQ(fourth, 0x1000000u);
    }
}

TEST(KelvSequence, RipDebugVariable) {
    // The variable is read as a number and must be greater than 0, so 2 counts as on, while -1 and
    // abc count as off.
    const std::pair<std::optional<std::string>, bool> cases[] = {{std::nullopt, false}, {"0", false},  {"1", true},
                                                                 {"2", true},           {"-1", false}, {"abc", false}};
    for (const auto& [value, expected] : cases) {
        tess_test::ScopedEnv env("OSTREL_RIP_DEBUG", value);
        EXPECT_EQ(kelv_rip_debug(), expected) << value.value_or("(unset)");
    }
}

TEST(KelvSequence, QvOutputNeedsAllFiveSlots) {
    Library lib;
    auto begin = [](int, void*) { return 0; };
    auto page = [](void*) { return 0; };
    // The call is accepted with the fifth slot left null, but the output stays off until that one
    // is set too; the last two may be null.
    EXPECT_EQ(kelv_set_qvras_callbacks(begin, dummy_stream, dummy_band, dummy_close, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(kelv_qv_enabled());
    EXPECT_EQ(kelv_set_qvras_callbacks(begin, dummy_stream, dummy_band, dummy_close, page, nullptr, nullptr), 0);
    EXPECT_TRUE(kelv_qv_enabled());
    // Setting raster callbacks switches the QV output off, even when all of them are null.
    kelv_set_raster_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(kelv_qv_enabled());
    kelv_set_qvras_callbacks(begin, dummy_stream, dummy_band, dummy_close, page, nullptr, nullptr);
    kelv_set_raster_callbacksEx(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_FALSE(kelv_qv_enabled());
    (void)dummy_open_slot;
}

TEST(KelvSequence, RasterTrampolinesHandleUnsetSlotsAndRefusals) {
    Library lib;
    // With nothing set, close and outputname report success and endplate reports -1, and none of
    // the three sets abort. An open without a slot is different: it returns null and sets abort.
    EXPECT_EQ(kelv_qbxras_close(nullptr), 0);
    EXPECT_EQ(kelv_qbxras_endplate(nullptr), -1);
    EXPECT_EQ(kelv_qbxras_outputname(1, nullptr), 0);
    EXPECT_FALSE(kelv_state().abort);
    EXPECT_EQ(kelv_qbxras_open("a.tif", 1, "w", 0), nullptr);
    EXPECT_TRUE(kelv_state().abort);
    // Reset by hand, or the last check would pass on the abort that the open left behind.
    kelv_state().abort = false;
    auto refuse_line = [](void*, const uint8_t*, int, int) { return 1; };
    kelv_set_raster_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr, refuse_line, nullptr, nullptr, nullptr);
    // The host's non-zero result is passed through as it is and also sets abort.
    EXPECT_EQ(kelv_qbxras_writeline(nullptr, nullptr, 0, 0), 1);
    EXPECT_TRUE(kelv_state().abort);
}

TEST(KelvSequence, StartupSetsRootsInksAndTheInitFile) {
    Library lib;
    // Made without an option table, so it can hold free names such as Ink!Spot Orange.
    QBXopt_db* inks = qbxopt_initialize(nullptr, 0);
    qbxopt_put(inks, "Ink!Spot Orange", "0 0.5 1 0");
    // An ink needs the Ink! prefix and four numbers. Short has two numbers and Other has no
    // prefix, so neither can be simulated below.
    qbxopt_put(inks, "Ink!Short", "0.5 0.5");
    qbxopt_put(inks, "Other", "1 1 1 1");
    kelv_config record = Library::BandRecord();
    record.libdir = "/opt/kelv";
    record.tmpdir = "/var/tmp/job";
    record.Product_String = "Tessaline RIP";
    record.optdb = inks;
    record.device = KELV_DEVICE_DISTILL;
    lib.host.Register();
    ASSERT_EQ(kelv_startup(&record), 0);
    struct Root {
        const char* name;
        const char* path;
    };
    // The library folder is given without a trailing slash, and the roots built from it get one.
    // %ttfont% does not depend on the library folder, and %temp% is taken as the host gave it.
    const Root roots[] = {
        {"%lib%", "/opt/kelv/lib/"},         {"%resource%", "/opt/kelv/resource/"},
        {"%default%", "/opt/kelv/"},         {"%font%", "/opt/kelv/font/"},
        {"%distlib%", "/opt/kelv/distlib/"}, {"%xlatlib%", "/opt/kelv/xlatlib/"},
        {"%ttfont%", "/usr/share/fonts"},    {"%temp%", "/var/tmp/job"},
    };
    for (const auto& r : roots) {
        ASSERT_NE(kit_find_root(r.name), nullptr) << r.name;
        EXPECT_STREQ(kit_find_root(r.name)->path, r.path) << r.name;
    }
    // Compares the pointers, not the text: the root does not copy the string, so the host must
    // keep it alive while the library runs.
    EXPECT_EQ(kit_find_root("%temp%")->path, record.tmpdir);  // the host's own string
    EXPECT_STREQ(kit_get_config()->product_string, "Tessaline RIP");
    EXPECT_NE(lib.kit.init_command.find("(%distlib%distinit.ps) run"), std::string::npos);
    float c = -1, m = -1, y = -1, k = -1;
    EXPECT_EQ(ink_simulate("Spot Orange", &c, &m, &y, &k), 1);
    EXPECT_FLOAT_EQ(m, 0.5f);
    EXPECT_EQ(ink_simulate("Short", &c, &m, &y, &k), 0);
    EXPECT_EQ(ink_simulate("Other", &c, &m, &y, &k), 0);
    // The seven operators, in their order.
    const char* names[] = {"qbxdevice",       "qbxcolorspace", "qbxseparations", "qbxnegativeprint",
                           "qbxhalftonetype", "qbxcomment",    "PDFregister"};
    ASSERT_EQ(kit_operator_count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(kit_operator_name(i)->text, names[i]);
    kelv_finish();
    qbxopt_free(inks);
}

TEST(KelvSequence, InitFileByDeviceKind) {
    Library lib;
    const std::pair<int, const char*> cases[] = {{KELV_DEVICE_DISTILL, "%distlib%distinit.ps"},
                                                 {KELV_DEVICE_PS2PS, "%xlatlib%xlatinit.ps"},
                                                 {KELV_DEVICE_BAND, nullptr},
                                                 {KELV_DEVICE_DUALRES, nullptr},
                                                 {KELV_DEVICE_FRAME, nullptr}};
    for (const auto& [device, file] : cases) {
        kelv_state().config.device = device;
        if (file == nullptr) EXPECT_EQ(kelv_initfile_hook(), nullptr);
        else EXPECT_STREQ(kelv_initfile_hook(), file);
    }
}

TEST(KelvSequence, StartupFromOptionsRefusesABadOptionWithoutSequenceMessage) {
    Library lib;
    lib.host.Register();
    QBXopt_db* db = qbxopt_initialize(kelv_option_table, 0);
    qbxopt_put(db, "format", "external");
    testing::internal::CaptureStderr();
    // The same 2 as for a wrong call sequence, but with no text in out: the reason goes to
    // standard error.
    EXPECT_EQ(kelv_startup_qbxopt(db), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown file format: external\n");
    EXPECT_EQ(lib.host.out, "");
    EXPECT_FALSE(kelv_state().started);
    qbxopt_put(db, "format", "tif");
    qbxopt_put(db, "temp", "/tmp/kelvtest");
    // The refused start-up left the library unstarted, so the same database works once the format
    // is corrected.
    EXPECT_EQ(kelv_startup_qbxopt(db), 0);
    EXPECT_EQ(kelv_state().config.device, KELV_DEVICE_BAND);
    kelv_finish();
    qbxopt_free(db);
}

// The means of opening encrypted PDF files come from the options of either
// start-up (the record's option database, or the options themselves) and go with the load.
TEST(KelvSequence, StartupTakesThePdfCredentialsAndFinishWipesThem) {
    for (bool from_options : {true, false}) {
        SCOPED_TRACE(from_options ? "kelv_startup_qbxopt" : "kelv_startup");
        Library lib;
        lib.host.Register();
        QBXopt_db* db = qbxopt_initialize(from_options ? kelv_option_table : nullptr, 0);
        qbxopt_put(db, "openpassword", "open sesame");
        qbxopt_put(db, "ownerpassword", "owner");
        qbxopt_put(db, "pkcs12file", "/keys/me.p12");
        kelv_config record = Library::BandRecord();
        record.optdb = db;
        // Only this way fills a record from the options, which needs a swap name; the other way
        // gets a complete record.
        if (from_options) qbxopt_put(db, "temp", "/tmp/kelvtest");
        ASSERT_EQ(from_options ? kelv_startup_qbxopt(db) : kelv_startup(&record), 0);
        EXPECT_EQ(pdf_credentials_get().open_password, "open sesame");
        EXPECT_EQ(pdf_credentials_get().owner_password, "owner");
        EXPECT_EQ(pdf_credentials_get().pkcs12_file, "/keys/me.p12");
        EXPECT_EQ(lib.host.out.find("sesame"), std::string::npos);
        kelv_finish();
        EXPECT_EQ(pdf_credentials_get().open_password, "");
        EXPECT_EQ(pdf_credentials_get().owner_password, "");
        EXPECT_EQ(pdf_credentials_get().pkcs12_file, "");
        qbxopt_free(db);
    }
}

// The first context that writes becomes the live one and stays so until its end hook. Here a owns
// the output first, and b takes it over with three.
TEST(KelvSequence, ContextHooksPassTheLiveContextOnly) {
    Library lib;
    lib.host.Register();
    int a = 0, b = 0;
    EXPECT_EQ(kelv_ctx_out_hook(&a, "one", 3), 3);
    // Dropped, but the full length is returned, so the writer takes the text as written.
    EXPECT_EQ(kelv_ctx_out_hook(&b, "two", 3), 3);  // not the live context
    // Of the statuses 6, 7 and 2 from the live context, the host gets 2 alone.
    kelv_ctx_status_hook(&a, 6);
    kelv_ctx_status_hook(&a, 7);
    kelv_ctx_status_hook(&a, 2);
    kelv_ctx_end_hook(&a);
    kelv_ctx_out_hook(&b, "three", 5);
    EXPECT_EQ(lib.host.out, "onethree");
    EXPECT_EQ(lib.host.statuses, (std::vector<int>{2}));
    EXPECT_EQ(kelv_progress("Cyan", 1, 100), 0);
    EXPECT_EQ(lib.host.progress, (std::vector<std::string>{"Cyan:1:100"}));
    EXPECT_STREQ(kelv_default_output_name(), "output");
}

}  // namespace
