#!/usr/bin/env python3
"""Writes the JSON documents that the two REST services serve, as C++ source.

A service serves one document of its own and one per resource, each as the
text stored here, byte for byte. Every document is one line: object members
in ascending byte order of their names at every level, ", " after each comma
and ": " after each colon, strings without escapes (the euro sign as UTF-8),
integers in plain decimal. The service document holds the single members of
its resource documents under "resources".

  tools/rest_documents.py               rewrite the sources
  tools/rest_documents.py --check       exit 1 when a source differs
  tools/rest_documents.py --print PATH  the document of the service or resource at PATH
                                        ("/<service>" or "/<service>/<resource>") as served
  tools/rest_documents.py --export DIR  each document as served, into DIR<PATH>.json
"""

import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def string():
    return {"type": "string"}


def boolean():
    return {"type": "boolean"}


def integer(minimum, maximum):
    return {"type": "integer", "minimum": minimum, "maximum": maximum}


def number(minimum, maximum):
    return {"type": "number", "minimum": minimum, "maximum": maximum}


def enum(*values):
    return {"type": "string", "enum": list(values)}


def ref(model):
    """A reference to an element of another resource ("service.resource.model")."""
    return {"type": "object", "oneOf": [{"#ref": model}]}


def array(items):
    return {"type": "array", "items": items}


class Resource:
    def __init__(self, name, description, model, element, resource, properties,
                 element_post=(), element_required=(), resource_post=(), resource_required=()):
        self.name = name
        self.description = description
        self.model = model
        self.element = element  # methods on an element
        self.resource = resource  # methods on the collection
        self.properties = properties  # (name, schema, description) besides id, name and uri
        self.element_post = element_post
        self.element_required = element_required
        self.resource_post = resource_post
        self.resource_required = resource_required


class Service:
    def __init__(self, name, folder, resources):
        self.name = name
        self.folder = folder
        self.description = "This specification describes the %s service" % name
        self.resources = resources


PROFILE_FIELDS = ("chargingTimer", "customName", "electricityTariffId", "gpsPosition", "gpsRadius",
                  "isChargingTimersTemporarilyDisabled", "isExternalServiceUsed", "isOwnCurrentUsed",
                  "isPreferredChargingUsed", "isProfileToBeActivated", "isSmartChargingUsed", "postalAddress")
TIMER_FIELDS = ("cyclicWeekdays", "departureDate", "departureTime", "isChargingOptionActivated",
                "isClimatingOptionActivated", "isCyclic", "isTimerActivated")
PREFERRED_TIME_FIELDS = ("endTime", "isActivated", "startTime")
RESET_DESCRIPTION = "used to resetset all settings to default "

CHARGING_MANAGEMENT_EXTENDED = Service("ChargingManagementExtended", "charging_management_extended", [
    Resource(
        "chargingProfiles", "Configurations used for extended charging", "chargingProfileObject",
        element=("delete", "get", "post"), resource=("get", "post"),
        element_post=PROFILE_FIELDS + ("preferredChargingTime",), resource_post=PROFILE_FIELDS,
        properties=[
            ('autounlockAc', ref('ChargingManagementExtended.switchControls.switchControlObject'), 'The user can specify if the chargeplug shall be unlocked if AC-chargeprocess ends Possible switchValues: off, onPermanent, onOnce'),
            ('autounlockDc', ref('ChargingManagementExtended.switchControls.switchControlObject'), 'The user can specify if the chargeplug shall be unlocked if DC-chargeprocess ends. Possible switchValues: off, onPermanent, onOnce'),
            ('chargingTimer', array(ref('ChargingManagementExtended.chargingTimers.chargingTimerObject')), 'List of timer(s), which are linked to the profile.'),
            ('customName', string(), 'Custom name of the profile which is given by / shown to user.'),
            ('electricityTariffId', string(), 'ID of the electricity Tariff which is valid to this profile.'),
            ('gpsPosition', string(), 'The position of the charging location.'),
            ('gpsRadius', integer(0, 1000), 'Radius around gpsPosition in which current location shall be detected int(min,max,aufloesung) Unit:meter'),
            ('isChargingTimersTemporarilyDisabled', boolean(), 'The customer can cancel all timer of the location temporarily - charging will start immediately.'),
            ('isExternalServiceUsed', boolean(), 'If set to true, the profile will use external tariff-information for charging optimisation.'),
            ('isOwnCurrentUsed', boolean(), 'If set to true, the profile will use/prefer own current.'),
            ('isPreferredChargingUsed', boolean(), 'If set to true, preferred charging times will be used in this profile.'),
            ('isProfileToBeActivated', boolean(), 'If set to true, the profile should be activated if the vehicle is at the given geoposition.'),
            ('isSmartChargingUsed', boolean(), 'If set to true, the profile will use smart/intelligent charging.'),
            ('maxChargeCurrent', ref('ChargingManagementExtended.switchControls.switchControlObject'), 'Charging current reduction set by the customer. Possible switchValues: reduced, max'),
            ('minSoc', ref('ChargingManagementExtended.valueControls.valueControlObject'), 'Minimum charging level set by the customer.'),
            ('postalAddress', string(), 'Adress of charging location located in Map.'),
            ('preferredChargingTime', array(ref('ChargingManagementExtended.preferredChargingTimes.preferredChargingTimeObject')), 'List of preferred charging time(s) used in this profile.'),
            ('profileType', enum('locationIndependent', 'locationBased', 'navigationBased'), 'Identifies the profile type.'),
            ('restrictionReason', enum('defect', 'initializing'), 'the restrictionReason will be undefined as long as the object is changeable. If the restrictionReason is set, this object cannot be changed by the client because of the given reason.'),
            ('targetRange', ref('ChargingManagementExtended.valueControls.valueControlObject'), 'Target range set by the customer.'),
            ('targetSoc', ref('ChargingManagementExtended.valueControls.valueControlObject'), 'Target charge level set by the customer.'),
        ]),
    Resource(
        "chargingTimers", "Timers used for extended charging", "chargingTimerObject",
        element=("delete", "get", "post"), resource=("get", "post"),
        element_post=TIMER_FIELDS, resource_post=TIMER_FIELDS,
        properties=[
            ('cyclicWeekdays', array(enum('monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday', 'sunday')), 'Every array element shall represent one Weekday, which shall be used for the timer'),
            ('departureDate', string(), 'Date at which charging shall be completed. Only used for once timers. string(date)'),
            ('departureTime', string(), 'Time at which charging shall be completed. string(time)'),
            ('isChargingOptionActivated', boolean(), 'If set to true, timer is used for charging. Information: if property is not available/supported, charging is enabled by default.'),
            ('isClimatingOptionActivated', boolean(), 'If set to true, climatisation shall start after charging process is completed.'),
            ('isCyclic', boolean(), 'Type of timer, which can be non-recurring ( once ) or recurring ( cyclic ).'),
            ('isTimerActivated', boolean(), 'If set to true, this timer could be used.'),
            ('restrictionReason', enum('defect', 'initializing'), 'the restrictionReason will be undefined as long as the object is changeable. If the restrictionReason is set, this object cannot be changed by the client because of the given reason.'),
            ('targetSoc', ref('ChargingManagementExtended.valueControls.valueControlObject'), 'Target charge level set by the customer.'),
        ]),
    Resource(
        "nextChargingTimers", "Provides information about the next charging timer", "nextChargingTimerObject",
        element=("get",), resource=("get",),
        properties=[
            ('estimatedFinishTimeDate', ref('ChargingManagementExtended.valueIndications.valueIndicationObject'), 'Estimated finish time of the charging process.'),
            ('estimatedStartTimeDate', ref('ChargingManagementExtended.valueIndications.valueIndicationObject'), 'Estimated start time of the charging process. '),
            ('nextChargingTimer', ref('ChargingManagementExtended.chargingTimers.chargingTimerObject'), 'Reference to the next following timer.'),
            ('skipTimerState', ref('ChargingManagementExtended.switchControls.switchControlObject'), 'Customer can skip the current timer, following timer becomes active Possible switchValues: timerSkipped, timerActive'),
            ('targetReachable', enum('calculating', 'reachable', 'notReachable'), 'Feedback if desired charging level is reachable at the given departure time.  '),
        ]),
    Resource(
        "preferredChargingTimes", "Preferred charging time information used in charging profiles",
        "preferredChargingTimeObject",
        element=("delete", "get", "post"), resource=("get", "post"),
        element_post=PREFERRED_TIME_FIELDS, resource_post=PREFERRED_TIME_FIELDS,
        resource_required=("startTime", "endTime"),
        properties=[
            ('endTime', string(), 'End time of preferred charging time. string(time)'),
            ('isActivated', boolean(), 'If set to true this preferred charging time is used for charging optimization.'),
            ('startTime', string(), 'Start time of preferred charging time. string(time)'),
        ]),
    Resource(
        "resetToFactoryData", RESET_DESCRIPTION, "resetToFactoryDataObject",
        element=("get", "post"), resource=("get",), element_post=("resetToFactoryData",),
        properties=[
            ('resetToFactoryData', enum('origin', 'notOrigin'), 'Resets the data to factory default (origin) state  '),
        ]),
    Resource(
        "settings", "General settings of the extended charging service", "settingObject",
        element=("get", "post"), resource=("get",), element_post=("activeProfile",),
        properties=[
            ('activeProfile', ref('ChargingManagementExtended.chargingProfiles.chargingProfileObject'), 'Reference to the active profile.'),
        ]),
    Resource(
        "switchControls",
        "This resource contains the mode of a function that can accept one out of many values.",
        "switchControlObject",
        element=("get", "post"), resource=("get",), element_post=("switchValue",),
        properties=[
            ('restrictionReason', enum('defect', 'initializing', 'calculating'), 'Reason for restricted access of the switchValue. If this property is available the currentValue is not changeable by the client.'),
            ('switchValue', enum('reduced', 'max', 'off', 'onPermanent', 'onOnce', 'timerSkipped', 'timerActive'), 'The current value. Possible values are defined in property switchConfiguration.'),
            ('switchValueConfiguration', array(enum('reduced', 'max', 'off', 'onPermanent', 'onOnce', 'timerSkipped', 'timerActive')), 'Contains the possible switch values for the object.'),
        ]),
    Resource(
        "valueControls",
        "This resource describes the control elements of functions that can accept a value and/or may have a "
        "special state.",
        "valueControlObject",
        element=("get", "post"), resource=("get",), element_post=("currentValue",),
        properties=[
            ('currentValue', integer(0, 3000), 'contains the current active value. Additional properties defining this property are containted in this resource.'),
            ('maxValue', integer(0, 3000), 'the maximal allowed value that can be set by a client in property currentValue.'),
            ('minValue', integer(0, 3000), 'the minimal allowed value that can be set by a client in property currentValue.'),
            ('resolution', integer(1, 100), 'the setable resolution that is allowed in property currentValue. This property is used to determine the next/previous possible '),
            ('restrictionReason', enum('defect', 'initializing', 'calculating'), 'Reason for restricted access of the switchValue. If this property is available the currentValue is not changeable by the client.'),
            ('unitDistance', enum('km', 'miles'), 'the distance unit of the currentValue'),
        ]),
    Resource(
        "valueIndications",
        "This resource describes the control elements of functions that can report a value and may also accept "
        "special states.",
        "valueIndicationObject",
        element=("get",), resource=("get",),
        properties=[
            ('currentValue', integer(0, 3000), 'contains the current active value. Additional properties defining this property are containted in this resource.'),
            ('dateTimeValue', string(), 'contains the string(date-time) value.'),
            ('maxValue', integer(0, 3000), 'the maximal allowed value that can be set by a client in property currentValue.'),
            ('minValue', integer(0, 3000), 'the minimal allowed value that can be set by a client in property currentValue.'),
            ('resolution', integer(1, 100), 'the setable resolution that is allowed in property currentValue. This property is used to determine the next/previous possible.'),
            ('restrictionReason', enum('defect', 'initializing', 'calculating'), 'Reason for restricted access of the switchValue. If this property is available the currentValue is not changeable by the client.'),
        ]),
])

# The statistic's elements are read-only although "delete" is listed for them.
SMART_CHARGING_STATISTIC = Service("SmartChargingStatistic", "smart_charging_statistic", [
    Resource(
        "chargingHistories", "Charging History of all charging sessions.", "chargingHistoryObject",
        element=("delete", "get"), resource=("get",),
        properties=[
            ('beginnChargingSession', string(), 'Start time of charging session - ISO 8601 time stamp with timezone  2017-10-26T10:59:46.227+02:00  time when charging communication has been established (=new session ID from charging infrastructure) cars local time, which customer sees in the car'),
            ('chargingAccountName', string(), 'Charging account name - choosen by the customer i.e.  business '),
            ('chargingBatteryEnergy', integer(0, 200), 'Amount of energy charged in battery [kWh]'),
            ('chargingComfortEnergy', integer(0, 200), 'Amount of energy used for comfort loads from grid [kWh]'),
            ('chargingCosts', number(0, 100), 'Total charging energy costs.'),
            ('chargingEnergySum', integer(0, 200), "Total amount of car's energy consumption between startTime and endTime. [kWh]"),
            ('chargingHistoryId', integer(0, 4294967295), 'Cars charging session counter'),
            ('chargingProfileName', string(), 'Profile name (i.e. At home)'),
            ('chargingSessionDuration', integer(0, 172800), 'Duration of the session in seconds. (max 48h)'),
            ('chargingType', enum('charging_not_active', 'ac_charging_active', 'dc_charging_active', 'awc', 'dc_dc', 'hpc', 'error'), 'Charging Type awc = automatic wireless charging hpc = high power charging dc_dc = DC Booster charging ac = ac charging'),
            ('currency', string(), 'Currency i.e.  € '),
            ('endChargingSession', string(), 'End time of charging session - ISO 8601 time stamp with timezone  time when charging communication has been established (=new session ID from charging infrastructure) cars local time, which customer sees in the car'),
            ('endSoc', integer(0, 100), 'Customer State of Charge at the end of the charging session'),
            ('selfEnergy', integer(0, 200), "Total amount of car's self-energy consumption (PV energy consumption). [kWh]"),
            ('startSoc', integer(0, 100), 'Customer State of Charge at the beginning of the charging session'),
        ]),
    Resource(
        "powerCurves", "Traced power curve of the actual charging session.", "powerCurveObject",
        element=("delete", "get"), resource=("get",),
        properties=[
            ('chargingHistoryId', integer(0, 4294967295), 'Cars charging counter'),
            ('chargingPower', integer(-50000, 400000), 'Power consumption [W]'),
            ('chargingReason', enum('immediate_charging', 'min_soc_charging', 'cost_optimized_charging', 'pv_surplus_charging', 'overload_protection'), 'Reason why charging power is at its actual value.'),
            ('currency', string(), 'Currency.  € '),
            ('currentEnergyCost', number(0, 1000), 'Current Energy cost'),
            ('powerLimitInfrastructure', integer(0, 200000), 'Power limit of charging infrastructure'),
            ('timestamp', string(), 'Timestamp of measurement. string(date-time)'),
        ]),
    Resource(
        "powerPlans", "Calculated power plan of the actual charging session.", "powerPlanObject",
        element=("delete", "get"), resource=("get",),
        properties=[
            ('chargingHistoryId', integer(0, 4294967295), 'Cars charging counter'),
            ('plannedPower', array(integer(-50000, 400000)), 'Planned power usage [W]'),
            ('timestamp', array(string()), 'Absolute time, the belonging plannedPower starts afterwards, ISO 8601 with timezone'),
        ]),
    Resource(
        "resetToFactoryDatas", RESET_DESCRIPTION, "resetToFactoryDataObject",
        element=("get", "post"), resource=("get",), element_post=("resetToFactoryData",),
        properties=[
            ('resetToFactoryData', enum('origin', 'notOrigin'), 'Resets the data to factory default (origin) state  '),
        ]),
])

SERVICES = (CHARGING_MANAGEMENT_EXTENDED, SMART_CHARGING_STATISTIC)

ENDPOINT_TEXTS = {
    ("element", "get"): "read a single element from ",
    ("element", "post"): "update a single element in ",
    ("element", "delete"): "delete a single element in ",
    ("resource", "get"): "read all elements in ",
    ("resource", "post"): "create element in ",
}


def standard_properties(resource_name):
    return {
        "id": {"description": "The unique identifier of a resource element instance.", "format": "uuid",
               "type": "string"},
        "name": {"description": "Name of the specific element from the resource " + resource_name,
                 "type": "string"},
        "uri": {"description": "uri of the specific element from the resource " + resource_name, "format": "uri",
                "type": "string"},
    }


def written_form(schema):
    """A field as a client writes it: references become URIs."""
    uri = {"format": "uri", "type": "string"}
    if "oneOf" in schema:
        return dict(uri, description=schema["description"])
    if schema["type"] == "array" and "oneOf" in schema["items"]:
        return {"description": schema["description"], "items": dict(uri, description="see model description"),
                "type": "array"}
    return schema


def resource_body(service, resource):
    qualified = service.name + "." + resource.name
    properties = standard_properties(resource.name)
    for name, schema, description in resource.properties:
        assert name not in properties, name
        properties[name] = dict(schema, description=description)

    def endpoint(side, method, post, required):
        parameters = {}
        if method == "post":
            parameters = {"method": "post", "properties": {name: written_form(properties[name]) for name in post},
                          "required": list(required), "resource": qualified}
        return {"description": ENDPOINT_TEXTS[(side, method)] + qualified, "parameters": parameters}

    return {
        "description": resource.description,
        "endpoints": {
            "element": {m: endpoint("element", m, resource.element_post, resource.element_required)
                        for m in resource.element},
            "resource": {m: endpoint("resource", m, resource.resource_post, resource.resource_required)
                         for m in resource.resource},
        },
        "model": {"name": resource.model, "properties": properties, "resource": qualified},
        "systemTriggeredEvents": ["element", "resource"],
    }


def text(document):
    result = json.dumps(document, ensure_ascii=False, sort_keys=True, separators=(", ", ": "))
    assert "\\" not in result, "a string would need an escape"
    return result


def documents(service):
    """(name, text) of the service document, then of each resource document in order."""
    bodies = [(r.name, resource_body(service, r)) for r in service.resources]
    names = [name for name, _ in bodies]
    assert names == sorted(names), "the service document lists its resources in their order"
    whole = {"description": service.description, "name": service.name, "resources": dict(bodies), "version": "1"}
    return [(service.name, text(whole))] + [(name, text({name: body})) for name, body in bodies]


RAW_DELIMITER = "json"
NOTICE = "// Written by tools/rest_documents.py from its tables; change them there and run it again."


def header_source(service):
    guard = "ADAPTER_NARO_%s_%s_DOCUMENTS_H" % (service.folder.upper(), service.folder.upper())
    return "\n".join([
        NOTICE,
        "#ifndef " + guard,
        "#define " + guard,
        "",
        "#include <array>",
        "#include <string_view>",
        "",
        "namespace adapter {",
        "namespace naro {",
        "namespace %s {" % service.folder,
        "",
        "/// A JSON document served as it stands, byte for byte, without a final newline.",
        "struct NamedDocument {",
        "    std::string_view name;  ///< the service's or a resource's name",
        "    std::string_view text;",
        "};",
        "",
        "/// The service's document first, then one per resource in the service's order.",
        "extern const std::array<NamedDocument, %d> kDocuments;" % (len(service.resources) + 1),
        "",
        "}  // namespace %s" % service.folder,
        "}  // namespace naro",
        "}  // namespace adapter",
        "",
        "#endif  // " + guard,
        "",
    ])


def cpp_source(service):
    lines = [
        NOTICE,
        '#include "Adapter/naro/%s/%s_documents.h"' % (service.folder, service.folder),
        "",
        "namespace adapter {",
        "namespace naro {",
        "namespace %s {" % service.folder,
        "",
        "const std::array<NamedDocument, %d> kDocuments = {{" % (len(service.resources) + 1),
    ]
    for name, document in documents(service):
        assert ")%s\"" % RAW_DELIMITER not in document
        lines.append('    {"%s",' % name)
        lines.append('     R"%s(%s)%s"},' % (RAW_DELIMITER, document, RAW_DELIMITER))
    lines += [
        "}};",
        "",
        "}  // namespace %s" % service.folder,
        "}  // namespace naro",
        "}  // namespace adapter",
        "",
    ]
    return "\n".join(lines)


def outputs(service):
    """(path, text) of each file written for the service."""
    base = ROOT / "src" / "Adapter" / "naro" / service.folder / (service.folder + "_documents")
    return [(base.with_suffix(".h"), header_source(service)), (base.with_suffix(".cpp"), cpp_source(service))]


def served(service):
    """(path of the service or resource, text) of each document of the service."""
    paths = ["/" + service.name] + ["/%s/%s" % (service.name, r.name) for r in service.resources]
    return list(zip(paths, (document for _, document in documents(service))))


def main(argv):
    args = argv[1:]
    if len(args) == 2 and args[0] == "--export":
        for service in SERVICES:
            for path, document in served(service):
                target = pathlib.Path(args[1] + path + ".json")
                target.parent.mkdir(parents=True, exist_ok=True)
                target.write_bytes(document.encode("utf-8"))
        return 0
    if len(args) == 2 and args[0] == "--print":
        for service in SERVICES:
            for path, document in served(service):
                if path == args[1]:
                    sys.stdout.buffer.write(document.encode("utf-8"))
                    return 0
        print("no document at %s" % args[1], file=sys.stderr)
        return 1
    check = args == ["--check"]
    if args and not check:
        print(__doc__, file=sys.stderr)
        return 2
    stale = []
    for service in SERVICES:
        for path, source in outputs(service):
            data = source.encode("utf-8")
            if check:
                if not path.exists() or path.read_bytes() != data:
                    stale.append(path)
            else:
                path.write_bytes(data)
    for path in stale:
        print("%s differs from what tools/rest_documents.py writes" % path.relative_to(ROOT), file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
