/* The two resources of the plug-in, each in a section of its own holding
   exactly the resource's bytes, so a host reads them from the file without
   loading the library. */
        .section .rsrc.ICON_RESOURCE.5001.1033, "a"
        .incbin PSM_ICON_FILE

        .section .rsrc.STPFILES.5002.1033, "a"
        .incbin PSM_STP_FILE

        .section .note.GNU-stack, "", @progbits
