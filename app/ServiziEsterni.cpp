#include "app/ServiziEsterni.h"

namespace dicor {

ServiziEsterni &servizi()
{
    static ServiziEsterni s;
    return s;
}

} // namespace dicor
