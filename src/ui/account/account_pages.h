#pragma once

#include "app/pages/page_context.h"

class PageRegistry;

// Registers the account area's pages for their routes: "account" (the "Other" tab),
// "manual", "term_of_service", "privacy_policy", "app_log", "notification" and
// "user_preference_keys".
void registerAccountPages(PageRegistry& pages, const PageContextPtr& context);
