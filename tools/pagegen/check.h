// Consistency of the catalogs: what a page author or translator must keep in step.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "languages.h"
#include "markup.h"
#include "po.h"

namespace pagegen {

// One message per problem; empty when all is well:
//  - a text of a template that the template catalog (pot) lacks;
//  - an entry of the pot that a language's catalog lacks, leaves empty or marks fuzzy;
//  - a catalog entry the pot does not have (stale);
//  - a translation that lost an element with an id, or that its code page cannot hold;
//  - a button label (marked with an access-key role in a template) whose
//    translation lacks the language's key letter.
std::vector<std::string> check_catalogs(const std::vector<Language>& languages,
                                        const std::map<uint16_t, Catalog>& catalogs, const Catalog& pot,
                                        const std::vector<Template>& templates);

}  // namespace pagegen
