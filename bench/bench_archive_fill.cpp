// bench_archive_fill [ROWS] [FILLS]
// The time of one fill of an archive page whose current node is a profile of ROWS rows (10 000 by default):
// the load-profile page (table and graph) and the history page, each filled FILLS times (5 by default) for the
// unit it already shows, as the frame does when the unit is shown again. Qt offscreen; prints the mean and the
// shortest wall time of a fill of each page. Run it from an optimised build (see README).

#include "pages/profiles/t_historywidget.h"
#include "pages/profiles/t_profilekeeper.h"
#include "pages/profiles/t_profilewidget.h"
#include "zr_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using namespace Korvel::GUI;
using Korvel::System::TVariant;

const QString bench_unit = QStringLiteral("U");

T_ProfileSubObject bench_column(const char* log_name, int class_id, const char* name)
{
    T_ProfileSubObject column;
    column.class_id = class_id;
    column.attribute = 2;
    column.logical_name = QString::fromLatin1(log_name);
    column.full_name = QString::fromUtf8(name);
    return column;
}

// The clock and four energies of the load profile, rows half an hour apart.
T_ProfileObject bench_profile(const QString& log_name, int rows)
{
    T_ProfileObject profile;
    profile.log_name = log_name;
    profile.period_sec = 1800;
    profile.period_min = 30;
    profile.entries_used = static_cast<uint32_t>(rows);
    profile.entries_max = static_cast<uint32_t>(rows);
    profile.info_state = T_ProfileObject::C_Info_Known;
    profile.sub_objects << bench_column("0.0.1.0.0.255", 8, "Часы");
    profile.sub_objects.last().is_time_stamp = true;
    for (const char* energy : {"1.0.1.29.0.255", "1.0.2.29.0.255", "1.0.3.29.0.255", "1.0.4.29.0.255"}) {
        profile.sub_objects << bench_column(energy, 3, "Энергия");
        profile.sub_objects.last().scaler.Edizm = Korvel::Elmeter::C_COSEM_Unit_WattHour;
    }
    const QDateTime start(QDate(2024, 5, 20), QTime(0, 0));
    for (int r = 0; r < rows; ++r) {
        const QDateTime stamp = start.addSecs(1800LL * r);
        TVariant time;
        time.Set_DT(Korvel::System::TDateTime(stamp.date().year(), static_cast<unsigned char>(stamp.date().month()),
                                              static_cast<unsigned char>(stamp.date().day()),
                                              static_cast<unsigned char>(stamp.time().hour()),
                                              static_cast<unsigned char>(stamp.time().minute()), 0, 0));
        profile.sub_objects[0].values << time;
        profile.time_stamps << stamp;
        for (int c = 1; c < profile.sub_objects.size(); ++c) {
            TVariant energy;
            energy.Set_Double(0.001 * (c * r + 1), 3);
            profile.sub_objects[c].values << energy;
        }
    }
    return profile;
}

Korvel::Elmeter::T_ProfileCaption bench_caption(const wchar_t* log_name)
{
    Korvel::Elmeter::T_ProfileCaption caption;
    caption.LN = Korvel::Elmeter::TObis(log_name);
    caption.FullName = L"Профиль";
    return caption;
}

// The page's node of the profile made current, then fills of the unit it shows, timed.
template <class TPage>
void time_fills(const char* what, TPage& page, const char* tree_name, int fills)
{
    page.fill(bench_unit, C_UnitState_Idle, C_TOC_Reader, C_Prot_DLMS);
    auto* tree = page.template findChild<QTreeWidget*>(tree_name);
    QTreeWidgetItem* root = tree ? tree->topLevelItem(0) : nullptr;
    if (!root || root->childCount() == 0) {
        std::printf("%s: no profile node\n", what);
        return;
    }
    tree->setCurrentItem(root->child(0));
    QCoreApplication::processEvents();
    double total = 0;
    double shortest = std::numeric_limits<double>::max();
    for (int i = 0; i < fills; ++i) {
        QElapsedTimer timer;
        timer.start();
        page.fill(bench_unit, C_UnitState_Idle, C_TOC_Reader, C_Prot_DLMS);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        total += ms;
        shortest = std::min(shortest, ms);
        QCoreApplication::processEvents();
    }
    std::printf("%-22s %10.1f %10.1f\n", what, total / fills, shortest);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int fills = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QWidget parent;
    T_ProfileKeeper keeper(&parent);
    keeper.add_unit_profiles(bench_unit, {bench_caption(L"1.0.99.1.0.255")});
    keeper.add_unit_archives(bench_unit, {bench_caption(L"1.0.98.1.0.255")});
    keeper.profiles[bench_unit][QStringLiteral("1.0.99.1.0.255")] =
        bench_profile(QStringLiteral("1.0.99.1.0.255"), rows);
    keeper.archives[bench_unit][QStringLiteral("1.0.98.1.0.255")] =
        bench_profile(QStringLiteral("1.0.98.1.0.255"), rows);

    Korvel::System::TLog log(64, L"Приложение");
    std::printf("one fill of a node of %d rows, %d fills (wall ms)\n", rows, fills);
    std::printf("%-22s %10s %10s\n", "page", "mean", "shortest");
    T_ProfileWidget profiles(nullptr, &log, &keeper);
    profiles.resize(1200, 800);
    profiles.show();
    time_fills("load profile", profiles, "profile_tree", fills);
    T_HistoryWidget history(nullptr, &log, &keeper);
    history.resize(1200, 800);
    history.show();
    time_fills("history", history, "history_tree", fills);
    return 0;
}
