/*
 * Describes two modules as parts and marks in song positions, then finds when those positions are
 * reached in a given module file. The descriptions are built once from the shared part tables,
 * with extra ripple marks for the second module. show_times flattens a description into one list
 * of positions, has module_timeline time them, and reads the results back in the same order.
 * show_times_report formats the outcome as text, comparing measured times with the planned ones.
 */
#include "audio/show_timeline.h"

#include <cmath>
#include <cstdarg>
#include <iterator>
#include <cstdio>
#include <cstring>

namespace {

// Negative, so that an offset of 0 would still count as a target; the report tests for >= 0.
constexpr double NONE = -1;

// The offsets the music is composed for around the marks inside parts.
struct MarkTargets {
    DemoPart part;
    const char* name;
    double after_start_s;
    double before_end_s;
};
constexpr MarkTargets kMarkTargets[] = {
    {DemoPart::Karateka, "fight", 16, NONE},
    {DemoPart::Particles, "rush", NONE, 4},
};

// The parts of one module and their marks, from the part table. A part starts
// at row 0 of its first order; both modules play their patterns in order
// from the base pattern, so that is the song position of the order.
ShowModule show_module_from_table(int module, int base_pattern)
{
    ShowModule m;
    m.file = kModuleNames[module];
    m.base_pattern = base_pattern;
    for (const PartEntry& p : kPartTable)
        if (p.module == module)
            m.parts.push_back({p.name, song_mark(uint32_t(p.first_order), 0), p.end_mark, p.planned_s});
    for (const PartMark& mark : kPartMarks) {
        // A mark names only its part, so the module it belongs to is looked up through that part.
        if (part_entry(mark.part).module != module)
            continue;
        // Both targets start as absent and are filled in only when kMarkTargets has an entry for
        // the same part and name.
        ShowMark sm{mark.name, part_entry(mark.part).name, mark.first_shown, NONE, NONE};
        for (const MarkTargets& t : kMarkTargets) {
            if (t.part == mark.part && std::strcmp(t.name, mark.name) == 0) {
                sm.target_after_start_s = t.after_start_s;
                sm.target_before_end_s = t.before_end_s;
            }
        }
        m.marks.push_back(sm);
    }
    return m;
}

ShowModule make_fandor() { return show_module_from_table(0, 0); }

ShowModule make_fandor2()
{
    ShowModule m = show_module_from_table(1, int(kSecondModuleBasePattern));
    // The blanket ripples on these rows; good places for hits.
    struct Window { int pattern, first, last; };
    // Patterns are written here with their absolute numbers; the base is subtracted below to get
    // song positions.
    static const Window windows[] = {{35, 9, 12}, {36, 1, 4}, {36, 45, 48}, {37, 25, 28},
                                     {38, 9, 12}, {38, 25, 28}, {38, 37, 40}, {38, 49, 52}, {39, 9, 12}};
    // ShowMark holds only a pointer to its name, so the text must outlive this function. The
    // longest form here, such as "ripple 36:45-48", takes 15 characters and the terminator.
    static char names[std::size(windows)][24];
    for (size_t i = 0; i < std::size(windows); ++i) {
        const Window& w = windows[i];
        std::snprintf(names[i], sizeof names[i], "ripple %d:%d-%d", w.pattern, w.first, w.last);
        uint32_t position = song_mark(uint32_t(w.pattern) - kSecondModuleBasePattern, uint32_t(w.first));
        m.marks.push_back({names[i], "blanket", position, NONE, NONE});
    }
    return m;
}

const PartTime* find_part(const std::vector<PartTime>& parts, const std::string& name)
{
    for (const PartTime& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Declared separately to carry the attribute, which lets the compiler check the arguments against
// the format string.
void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void append(std::string& out, const char* format, ...)
{
    // One call adds at most 255 characters; vsnprintf cuts off the rest. Longer rows are put
    // together from several calls.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

void append_time(std::string& out, double s)
{
    // Both forms are nine characters wide, which keeps the columns aligned.
    if (s < 0)
        append(out, "%9s", "never");
    else
        append(out, "%9.3f", s);
}

}  // namespace

const ShowModule& show_module_fandor()
{
    // Built on the first call and kept until the program ends, so the reference, and the pointer
    // that show_modules stores, stay valid.
    static const ShowModule m = make_fandor();
    return m;
}

const ShowModule& show_module_fandor2()
{
    static const ShowModule m = make_fandor2();
    return m;
}

const std::vector<const ShowModule*>& show_modules()
{
    static const std::vector<const ShowModule*> all = {&show_module_fandor(), &show_module_fandor2()};
    return all;
}

std::string show_times(const ShowModule& show, const uint8_t* data, size_t size, ShowTimes& times)
{
    times = {};
    // The layout is start and end for each part, then one position per mark. With 2 parts and 3
    // marks that is 7 entries, the first mark at index 4.
    std::vector<uint32_t> marks;
    for (const ShowPart& p : show.parts) {
        marks.push_back(p.start_mark);
        marks.push_back(p.end_mark);
    }
    for (const ShowMark& m : show.marks)
        marks.push_back(m.position);
    // On failure the error is returned with the part and mark lists still empty.
    if (std::string e = module_timeline(data, size, show.base_pattern, marks, times.timeline); !e.empty())
        return e;
    const std::vector<double>& t = times.timeline.mark_s;
    // Runs through the results in exactly the order they were queued above; a change to one
    // sequence must be made in the other.
    size_t k = 0;
    for (const ShowPart& p : show.parts) {
        PartTime pt;
        pt.name = p.name;
        pt.start_s = t[k++];
        pt.end_s = t[k++];
        pt.target_s = p.target_s;
        times.parts.push_back(pt);
    }
    for (const ShowMark& m : show.marks) {
        MarkTime mt;
        mt.name = m.name;
        mt.part = m.part;
        mt.position = m.position;
        mt.time_s = t[k++];
        mt.target_after_start_s = m.target_after_start_s;
        mt.target_before_end_s = m.target_before_end_s;
        // The parts are complete by now, so a mark can be measured against its own. If no part has
        // that name, both offsets stay 0.
        if (const PartTime* p = find_part(times.parts, m.part)) {
            mt.after_start_s = mt.time_s - p->start_s;
            mt.before_end_s = p->end_s - mt.time_s;
        }
        times.marks.push_back(mt);
    }
    return {};
}

std::string show_times_report(const ShowModule& show, const ShowTimes& times)
{
    std::string out;
    const ModuleTimeline& tl = times.timeline;
    append(out, "%s: %zu orders, %.3f s\n", show.file, tl.orders.size(), tl.duration_s);
    append(out, "%5s %7s %4s %9s %9s\n", "order", "pattern", "rows", "start", "length");
    for (const ModuleOrderTime& o : tl.orders)
        append(out, "%5d %7d %4d %9.3f %9.3f\n", o.order, o.pattern, o.rows, o.start_s, o.length_s);
    append(out, "%-10s %9s %9s %9s %9s %9s\n", "part", "start", "end", "length", "target", "diff");
    for (const PartTime& p : times.parts) {
        append(out, "%-10s", p.name.c_str());
        append_time(out, p.start_s);
        append_time(out, p.end_s);
        // A part with an unreached end has no meaningful length, since -1 is a marker and not a
        // time. Only its target is printed.
        if (p.start_s < 0 || p.end_s < 0)
            append(out, " %9s %9.3f %9s\n", "-", p.target_s, "-");
        else
            append(out, " %9.3f %9.3f %+9.3f\n", p.length_s(), p.target_s, p.length_s() - p.target_s);
    }
    append(out, "%-18s %-10s %9s %9s %9s %9s %9s\n", "mark", "part", "position", "time", "in part", "to end", "target");
    for (const MarkTime& m : times.marks) {
        // The base is added back to show the pattern number: with base 35, position 0x20009 prints
        // as 37:9.
        append(out, "%-18s %-10s %2d:%-6d", m.name.c_str(), m.part.c_str(), int(m.position >> 16) + show.base_pattern,
               int(m.position & 0xFFFF));
        append_time(out, m.time_s);
        // The offsets of an unreached mark were computed from -1, so the row ends before they are
        // printed.
        if (m.time_s < 0) {
            out += "\n";
            continue;
        }
        append(out, " %9.3f %9.3f", m.after_start_s, m.before_end_s);
        // The bracket holds measured minus planned: 16.25 s against a target of 16 gives +0.250.
        if (m.target_after_start_s >= 0)
            append(out, "  %.1f s after start (%+.3f)", m.target_after_start_s,
                   m.after_start_s - m.target_after_start_s);
        // Here the sign reads the other way: 3.5 s left against a target of 4 gives -0.500, a mark
        // that comes later than planned.
        if (m.target_before_end_s >= 0)
            append(out, "  %.1f s before end (%+.3f)", m.target_before_end_s, m.before_end_s - m.target_before_end_s);
        out += "\n";
    }
    return out;
}
