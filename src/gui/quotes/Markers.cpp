// The quote page markers, replaced from the marker file when one is configured. The file is
// fetched in the background at start: a quote run uses the markers there are when it starts.
#include "core/quotes/HttpClient.h"
#include "core/quotes/SearchCodes.h"
#include "core/quotes/ServiceUrls.h"
#include "gui/app/Tillwick.h"

bool TTillwick1::FetchSearchCodes()
{
    HttpRequest *request = fetchSearchCodes(*NetHTTP1, markerUrl());
    if (!request)
        return false;
    connect(request, &HttpRequest::finished, this, [this](const HttpResult &answer) {
        const std::optional<QString> text = searchCodesText(answer);
        if (!text)
            return; // the defaults stay
        Memo1 = *text;
        const SearchCodes markers = parseSearchCodes(Memo1);
        SRCHSTCK1 = markers.SRCHSTCK1;
        SRCHSTCK2 = markers.SRCHSTCK2;
        SRCHMUTFD1 = markers.SRCHMUTFD1;
        SRCHMUTFD2 = markers.SRCHMUTFD2;
    });
    return true;
}

void TTillwick1::LoadSearchCodes()
{
    FetchSearchCodes();
}
