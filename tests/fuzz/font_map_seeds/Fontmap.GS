% Copyright (C) 2001-2021 Artifex Software, Inc.
% All Rights Reserved.
%
% This software is provided AS-IS with no warranty, either express or
% implied.
%
% This software is distributed under license and may not be copied,
% modified or distributed except as expressly authorized under the terms
% of the license contained in the file LICENSE in this distribution.
%
% Refer to licensing information at http://www.artifex.com or contact
% Artifex Software, Inc.,  1305 Grant Avenue - Suite 200, Novato,
% Aliases

/AvantGarde-BookOblique		/URWGothic-BookOblique    ;
/AvantGarde-Book		/URWGothic-Book        ;
/AvantGarde-DemiOblique		/URWGothic-DemiOblique    ;
/AvantGarde-Demi		/URWGothic-Demi        ;
/Bookman-DemiItalic		/URWBookman-DemiItalic	;
/Bookman-Demi			/URWBookman-Demi	;
/Bookman-LightItalic		/URWBookman-LightItalic	;
/Bookman-Light			/URWBookman-Light	;
/Courier-Bold			/NimbusMonoPS-Bold	;
/Courier-BoldOblique		/NimbusMonoPS-BoldItalic	;
/Courier			/NimbusMonoPS-Regular	;
