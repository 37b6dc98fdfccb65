; tally.ctl of the example node. Run tally from this directory.
;
; The node's configuration is written with DOS paths on drive C:, as a
; mailer running under DOS or OS/2 would have it; DriveC says where that
; drive lives on this host (relative to the current directory here).
DriveC        drive_c
Mailer        T-Mail
MailerCtl     C:\T-MAIL\T-MAIL.CTL
Address       2:5020/1.0@fidonet
Origin        Example_Node,_Moscow
; T-Mail also packs NetMail into a BinkleyTerm-style outbound (shared with
; binkd); its default zone is that of Address, BSO.001 holds zone 1.
Outbound      C:\FIDO\BSO
ReportSummary summary.txt
ReportTen     topten.txt
; Both reports are also posted to All: each into a *.msg area of its own,
; and both into one Squish area.
MSGReportSummary C:\FIDO\MSGBASE\SUMMARY
MSGReportTen     C:\FIDO\MSGBASE\TOPTEN\
SQReportSummary  C:\FIDO\SQUISH\TALLY
SQReportTen      C:\FIDO\SQUISH\TALLY
