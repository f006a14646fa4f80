// libFuzzer entry point for the schedule text of an Ethernet client channel, which the meter sends: any text
// must be split, expanded and made readable without a crash, and the readable text stays within a bound of
// the schedule's own length (a range or a period is expanded only within its field).

#include "pages/interfaces/t_cronformatwidget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Korvel::GUI;

namespace {

// At most the schedule as written twice, beside the day and time words and the 24 times of the hour list.
constexpr int C_ReadableSlack = 512;

void check_readable(const QString& text, const QString& schedule)
{
    if (text.size() > 2 * schedule.size() + C_ReadableSlack)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    const QString schedule = QString::fromUtf8(reinterpret_cast<const char*>(pData), static_cast<int>(pSize));
    const QVector<QString> fields = T_CronFormatWidget::get_sch(schedule);
    for (int i = 0; i < fields.size(); ++i) {
        const auto element = static_cast<E_CronElement>(i % 4);
        const std::optional<QSet<QString>> values = get_set(get_vector(fields[i]), element);
        if (values && values->size() > get_vector(fields[i]).size() + 60)
            std::abort();
    }
    check_readable(T_CronFormatWidget::get_hr_string_simply(schedule), schedule);
    check_readable(T_CronFormatWidget::get_hr_string(schedule), schedule);
    if (fields.size() >= 4) {
        bool day_first = true;
        QString joining;
        check_readable(T_CronFormatWidget::get_hr_dw_string_simply(fields[2], fields[3], day_first, joining), schedule);
        check_readable(T_CronFormatWidget::get_hr_hm_string_simply(fields[1], fields[0]), schedule);
    }
    return 0;
}
