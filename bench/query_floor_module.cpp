// The floor of a boolean query, in a library of its own: the host reaches
// the plug-in's answers by calls into a loaded library, and so does the
// benchmark its floor.
#include <cstdint>

namespace {

// Id 17 answers differently in the two editions: the answer is a look-up
// in the edition's column, and the edition is read at each call.
constexpr bool boolAnswers[18][2] = {{false, false}, {false, false}, {true, true}, {true, true}, {true, true},
                                     {true, true},   {true, true},   {true, true}, {false, false}, {true, true},
                                     {true, true},   {true, true},   {true, true}, {false, false}, {true, true},
                                     {false, false}, {true, true},   {true, false}};
int edition = 0;

} // namespace

extern "C" __attribute__((visibility("default"))) void lic_bench_set_edition(int value)
{
    edition = value;
}

extern "C" __attribute__((visibility("default"))) bool lic_bench_floor_bool(int id)
{
    return id >= 0 && id < 18 ? boolAnswers[id][edition == 1 ? 0 : 1] : false;
}
