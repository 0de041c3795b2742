#include "Adapter/delegate_pimpl.h"
#include "BasicFunctions/model/murmur_hash.h"
#include "logger.h"

#include <string>
#include <utility>

// The coding data set's intake: the stored set read at the start, and a set
// from the vehicle compared with the one in force and taken over.

namespace plom {

using basic_functions::ltpv::CurrentParameter;
using basic_functions::ltpv::Parameter;
using log::LogLevel;

std::string Delegate_Pimpl::DataSetDigest(const Parameter& set) {
    const auto bytes = basic_functions::ltpv::ToCodingDataSet(set);
    return basic_functions::model::serialize::HashTrailerOf(std::string(bytes.begin(), bytes.end()));
}

std::optional<Parameter> Delegate_Pimpl::ReadStoredDataSet() {
    const bool present = m_persistency_manager->HasLTPVDatensatzData();
    const auto stored = m_persistency_manager->GetLTPVDatensatzData();  // keeps aside what is no file
    std::optional<Parameter> parameter;
    if (stored.second) {
        const auto created =
            basic_functions::ltpv::CreateParameter(std::vector<std::uint8_t>(stored.first.begin(), stored.first.end()));
        if (created.second) {
            parameter = created.first;
        } else {
            m_persistency_manager->KeepAsideLTPVDatensatzData(
                std::to_string(stored.first.size()) + " bytes, fewer than the " +
                std::to_string(basic_functions::ltpv::kCodingDataSetSize) + " of a coding data set");
        }
    }
    // The model stored beside it was made under a set this start does not
    // know: the vehicle's set, when it comes, is taken for it. So too when an
    // earlier start kept the set aside and ended before the vehicle's set took
    // its place (killed, or its store failed): without a model there is
    // nothing to keep, and without a copy kept aside the set is missing as on
    // a first start.
    if (present ? !parameter
                : m_persistency_manager->HasChargingManagementExtended() &&
                      m_persistency_manager->LTPVDatensatzDataKeptAside()) {
        m_lifecycle.StandIn();
    }
    return parameter;
}

bool Delegate_Pimpl::CheckMajorMinorVersion(const Parameter& parameter) {
    const Parameter current = m_lifecycle.InForce(CurrentParameter());
    if (parameter.p_u8MajorVersion != current.p_u8MajorVersion) {
        PLOM_LOG(LogLevel::kError) << "Major Version has Changed - Initialize LTPV with last DS";
        return false;
    }
    if (parameter.p_u8MinorVersion < current.p_u8MinorVersion) {
        PLOM_LOG(LogLevel::kError) << "Minor Version has Changed - Initialize LTPV with last DS";
        return false;
    }
    // Taken over: the reset job says so, once it knows what the reset dropped.
    return true;
}

void Delegate_Pimpl::HandleCodingDataSet(const std::vector<std::uint8_t>& bytes) {
    if (m_stopping) {
        PLOM_LOG(LogLevel::kInfo) << "Coding data set not taken over: the process is stopping";
        return;
    }
    const auto created = basic_functions::ltpv::CreateParameter(bytes);
    if (!created.second) {
        return;
    }
    const Parameter& incoming = created.first;
    bool equal = false;
    bool take_over = false;
    bool owed = false;
    bool cme_was = false;
    bool ecs_was = false;
    bool post = false;
    {
        std::lock_guard<SeedingMutex> seeding(m_seeding_mutex);
        if (m_lifecycle.DeferUntilSeeded(bytes)) {
            return;  // decided once start-up has seeded the model
        }
        // A set still waiting for its reset is in force for what comes after it.
        const Parameter current = m_lifecycle.InForce(CurrentParameter());
        // The built-in set standing in for a stored one that could not be
        // read is no set of the vehicle's: one equal to it is taken over all
        // the same, stored and the model checked against it.
        equal = incoming == current && !m_lifecycle.StandsIn();
        take_over = !equal && CheckMajorMinorVersion(incoming);
        cme_was = current.p_blStartCmeServer;
        ecs_was = current.p_blStartEcsServer;
        if (take_over) {
            // Under the seeding mutex: a kPrepSD saves the model before this
            // or, once it is outdated, not at all (see ChangeState). In place
            // of a stored set that could not be read the model stored beside
            // that set stays, as at an ordinary start; otherwise it goes
            // before the set is stored, so that no start finds the model made
            // under the set before beside the new one. What the storage
            // refuses now is done before the model is next stored.
            if (!m_lifecycle.StandsIn()) {
                m_lifecycle.Owe(ChargingModelLifecycle::StoredModel::kRemoved);
            }
            m_lifecycle.OweDataSet(bytes);
            owed = !m_lifecycle.Settle(StorageSteps());
            post = m_lifecycle.TakeOver(incoming);
        }
    }
    if (owed) {
        const bool model_first = m_lifecycle.ModelOwed() != ChargingModelLifecycle::StoredModel::kStays;
        PLOM_LOG(LogLevel::kError) << "Coding data set taken over, but not yet stored: the storage refused "
                                   << (model_first ? "the removal of the stored charging model, which goes first (see "
                                                     "above). Both are done"
                                                   : "it (see above). It is stored")
                                   << " before the charging model is next stored, and kPrepSD fails until then";
    }
    if (equal) {
        init_ltpv(&incoming);
        return;
    }
    if (!take_over) {
        return;
    }
    if (post) {
        PostResetJob();
    }
    if (incoming.p_blStartCmeServer != cme_was) {
        incoming.p_blStartCmeServer ? StartNaroServerCME() : StopNaroServerCME();
    }
    if (incoming.p_blStartEcsServer != ecs_was) {
        incoming.p_blStartEcsServer ? StartNaroServerECS() : StopNaroServerECS();
    }
}

}  // namespace plom
