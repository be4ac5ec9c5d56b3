// models.cpp - writes every mesh of the asset generator.
#include "models.h"

#include "cars.h"
#include "titles.h"

namespace assets {

bool WriteModels(const std::string& dir) {
    bool ok = WriteCars(dir);
    ok &= WriteTitle(dir);
    ok &= WriteGarage(dir);
    return ok;
}

}  // namespace assets
