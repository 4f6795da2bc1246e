// The schedule with long alarm lists (1,000, 10,000 and 100,000 everyday alarms, so every alarm is
// a row of the Day page), in a copy of the built device tree's program folder with its Default skin
// and English.lng at 240x320: the schedule opened (its Day page shown, the Week and Month pages
// built behind it), the Day page shown again from the Week page, and the Month page's tap on a day
// back to the Day page. Each figure is the best of BENCH_REPEATS runs (default 3). Printed; nothing
// is asserted.
#include "BenchSupport.h"
#include "app/Document.h"
#include "app/FormSchedule.h"
#include "base/Xml.h"
#include "os/Application.h"
#include "plat/Paths.h"
#include "plat/Screen.h"
#include "plat/WakeUp.h"
#include "skinner/Properties.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int repeats() {
    const char* text = std::getenv("BENCH_REPEATS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 3;
}

double best_ms(const std::function<void()>& prepare, const std::function<void()>& measured) {
    double best = 0;
    for (int run = 0; run < repeats(); ++run) {
        prepare();
        const auto start = Clock::now();
        measured();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        best = run == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// Everyday alarms spread over the day's minutes, many of them at the same time.
bool write_alarms(int count) {
    liba::XmlNode document = liba::xml_create_document();
    liba::XmlNode root = liba::xml_add_child(document, L"Alarms");
    for (int i = 0; i < count; ++i) {
        Alarm alarm;
        alarm.set_periodicity(0, liba::TimeStamp());
        alarm.set_time(i % 24, (i * 7) % 60);
        alarm.set_subject(L"alarm " + std::to_wstring(i));
        alarm.save(root);
    }
    return liba::xml_save_document(document, L"%app_path%/alarms.ini");
}

void run(int count) {
    if (!write_alarms(count)) {
        std::printf("%7d alarms: could not be written\n", count);
        return;
    }
    Document document;
    skinner::Properties properties;
    properties.load(L"%app_path%/skin/Default.skin", L"%app_path%/English.lng", {240, 320});
    std::unique_ptr<FormSchedule> form;
    const double opened = best_ms([&] { form.reset(); }, [&] { form = std::make_unique<FormSchedule>(nullptr, properties); });
    const double shown = best_ms([&] { form->show_view(L"week"); }, [&] { form->show_view(L"day"); });
    skinner::GridCellEvent today;
    const double tapped = best_ms(
        [&] {
            form->show_view(L"month");
            form->get_month().get_list().get_selected_cell(today.column, today.row);
        },
        [&] { form->get_month().get_list().raise_item_click(today); });
    std::printf("%7d everyday alarms: schedule opened %9.2f ms, Day page shown from the Week page %9.2f ms, "
                "Month page tap back to the day %9.2f ms (%zu rows)\n",
                count, opened, shown, tapped, form->get_day().get_model().size());
}

} // namespace

int main() {
    char root[] = "/tmp/chimely-bench-XXXXXX";
    if (!mkdtemp(root))
        return 1;
    // The program's folder holds only what the schedule reads: the skins and the English texts.
    const fs::path tree = fs::path(CHIMELY_DEVICE_TREE) / "Program Files" / "Chimely";
    const fs::path folder = fs::path(root) / "Program Files" / "Chimely";
    std::error_code error;
    fs::create_directories(folder, error);
    for (const char* part : {"skin", "dialogs.skin", "English.lng"})
        if (!error)
            fs::copy(tree / part, folder / part, fs::copy_options::recursive, error);
    if (error) {
        std::fprintf(stderr, "bench_schedule: %s does not copy (is the device tree built?): %s\n",
                     tree.string().c_str(), error.message().c_str());
        return 1;
    }
    setenv("CHIMELY_ROOT", root, 1);
    setenv("CHIMELY_VIDEO", "headless", 1);
    plat::set_screen_profile(plat::make_screen_profile("240x320", "pocketpc"));
    plat::set_module_file_name(L"\\Program Files\\Chimely\\Chimely");
    // The Document's alarm changes register wake-ups; no wake-up service is started for that here.
    plat::set_waker_program("");
    std::printf("The schedule's Day page on %s, %u hardware threads (one used)\n", cpu_name().c_str(),
                std::thread::hardware_concurrency());
    {
        os::Application application(nullptr);
        for (int count : {1000, 10000, 100000})
            run(count);
    }
    fs::remove_all(root, error);
    return 0;
}
