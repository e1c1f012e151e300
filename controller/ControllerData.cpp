/*
 * Copies one controller record into another, and fills or empties a record slot for the store,
 * sizing each new record's parameter sets from the store's count.
 */
#include "controller/ControllerData.h"

bool CopyControllerData(ControllerData* destination, const ControllerData* source)
{
    if (!destination || !source) return false;
    RobotParameterSet* to = destination->FirstParamSet();
    const RobotParameterSet* from = source->FirstParamSet();
    if (!to || !from) return false;
    // Runs only after the checks, so a record without a parameter set fails even when copied onto
    // itself.
    if (destination == source) return true;

    // The user text and the other fields of the first set are left as they were.
    destination->controller = source->controller;
    destination->robot = source->robot;
    destination->interfaceText = source->interfaceText;
    destination->version = source->version;
    destination->dbVersion = source->dbVersion;
    destination->typeText = source->typeText;
    destination->ipAddress = source->ipAddress;
    destination->subnetMask = source->subnetMask;
    destination->gateway = source->gateway;
    destination->points = source->points;
    to->name = from->name;
    to->values = from->values;
    return true;
}

bool ControllerDataStore::AllocControllerData(ControllerDataSlot& slot) const
{
    if (slot) return false;
    auto data = std::make_unique<ControllerData>();
    // With the default count of 1, the new record has one set, so CopyControllerData accepts it.
    data->paramSets.resize(static_cast<std::size_t>(m_paramSetCount));
    slot = std::move(data);
    return true;
}

bool ControllerDataStore::FreeControllerData(ControllerDataSlot& slot) const
{
    // Freeing an already empty slot reports false rather than succeeding silently.
    if (!slot) return false;
    slot.reset();
    return true;
}
